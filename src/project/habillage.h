#pragma once
// Dressings ("habillages"): named stacks of image and text layers drawn over
// the picture, the first layer on top.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/conversions.h"
#include "core/json/record.h"
#include "project/style.h"
#include "project/text_style.h"

namespace project {

namespace sorte {

// A picture: the file named by the effect's image.
struct Image {
  EffectDef effet;
  static constexpr std::string_view json_tag = "Image";
  template <class R>
  static void describe(R& r) {
    r.name("struct variant Sorte::Image");
    r.req("effet", &Image::effet);
  }
  bool operator==(const Image&) const = default;
};

// One or more lines of text in a text style.
struct Texte {
  std::string texte;
  Style style;
  EffectDef effet;
  static constexpr std::string_view json_tag = "Texte";
  template <class R>
  static void describe(R& r) {
    r.name("struct variant Sorte::Texte");
    r.req("texte", &Texte::texte);
    r.req("style", &Texte::style);
    r.req("effet", &Texte::effet);
  }
  bool operator==(const Texte&) const = default;
};

// A layer of a kind this version does not know: its kind name and members
// are kept, and written back after "type", so that a newer file survives a
// save by this version.
struct Inconnu {
  std::string type = "Inconnu";
  core::json::Object members;
  static constexpr bool json_catch_all = true;
  template <class R>
  static void describe(R& r) {
    r.name("struct variant Sorte::Inconnu");
    r.rest(&Inconnu::members);
  }
  bool operator==(const Inconnu&) const = default;
};

}  // namespace sorte

using Sorte = std::variant<sorte::Image, sorte::Texte, sorte::Inconnu>;

}  // namespace project

template <>
struct core::json::TaggedTraits<project::Sorte> {
  static constexpr std::string_view name = "Sorte";
  static constexpr bool index_tags = false;
};

namespace project {

struct Calque {
  std::string id;  // "c" and a base-36 number; always written, also empty
  std::string nom;
  bool visible = true;
  Sorte sorte;

  template <class R>
  static void describe(R& r) {
    r.name("struct Calque");
    r.opt("id", &Calque::id);
    r.req("nom", &Calque::nom);
    r.opt("visible", &Calque::visible);
    r.req("sorte", &Calque::sorte);
  }
  bool operator==(const Calque&) const = default;
  KELVARO_JSON_CONVERSIONS(Calque)
};

// A dressing's layers with a revision: a number that changes whenever they
// may have changed, so that a view drawn from them (a card's miniature) can
// tell they are as it last read them without reading them again. Reading
// through a const list leaves the revision alone; every way of reaching the
// layers to change them (a non-const element or iterator, the vector itself
// through edit(), an insertion, removal or assignment, a copy or a move)
// takes a new one
// first, from one count for the whole program, so that two lists never share
// a revision by chance (a dressing read anew from a file or an undo step has
// one no card has seen). A writer changes the layers through what it was
// given right after asking for it; one who keeps a non-const reference
// past other readers leaves them to read once more (see the card).
class LayerList {
 public:
  using value_type = Calque;
  using iterator = std::vector<Calque>::iterator;
  using const_iterator = std::vector<Calque>::const_iterator;
  using size_type = std::size_t;

  LayerList() = default;
  LayerList(std::vector<Calque> v) : v_(std::move(v)) {}  // NOLINT: a vector of layers is a list of them
  LayerList(std::initializer_list<Calque> v) : v_(v) {}
  LayerList(const LayerList& o) : v_(o.v_) {}
  LayerList(LayerList&& o) noexcept : v_(std::move(o.v_)) { o.touch(); }
  LayerList& operator=(const LayerList& o) {
    touch();
    v_ = o.v_;
    return *this;
  }
  LayerList& operator=(LayerList&& o) noexcept {
    touch();
    o.touch();
    v_ = std::move(o.v_);
    return *this;
  }
  LayerList& operator=(std::vector<Calque> v) {
    touch();
    v_ = std::move(v);
    return *this;
  }
  LayerList& operator=(std::initializer_list<Calque> v) {
    touch();
    v_ = v;
    return *this;
  }

  // The number that changes with the layers (never 0).
  std::uint64_t revision() const { return revision_.load(std::memory_order_relaxed); }

  // Reading.
  const std::vector<Calque>& view() const { return v_; }
  operator const std::vector<Calque>&() const { return v_; }  // NOLINT: read as the vector it is
  std::size_t size() const { return v_.size(); }
  bool empty() const { return v_.empty(); }
  const_iterator begin() const { return v_.begin(); }
  const_iterator end() const { return v_.end(); }
  const_iterator cbegin() const { return v_.cbegin(); }
  const_iterator cend() const { return v_.cend(); }
  const Calque& operator[](std::size_t i) const { return v_[i]; }
  const Calque& at(std::size_t i) const { return v_.at(i); }
  const Calque& front() const { return v_.front(); }
  const Calque& back() const { return v_.back(); }

  // Changing: each takes a new revision.
  std::vector<Calque>& edit() {
    touch();
    return v_;
  }
  iterator begin() { return edit().begin(); }
  iterator end() { return edit().end(); }
  Calque& operator[](std::size_t i) { return edit()[i]; }
  Calque& at(std::size_t i) { return edit().at(i); }
  Calque& front() { return edit().front(); }
  Calque& back() { return edit().back(); }
  void push_back(Calque c) { edit().push_back(std::move(c)); }
  template <class... A>
  Calque& emplace_back(A&&... a) {
    return edit().emplace_back(std::forward<A>(a)...);
  }
  template <class... A>
  iterator insert(const_iterator at, A&&... a) {
    touch();
    return v_.insert(at, std::forward<A>(a)...);
  }
  iterator erase(const_iterator at) {
    touch();
    return v_.erase(at);
  }
  iterator erase(const_iterator first, const_iterator last) {
    touch();
    return v_.erase(first, last);
  }
  void pop_back() { edit().pop_back(); }
  void resize(std::size_t n) { edit().resize(n); }
  void clear() { edit().clear(); }
  void reserve(std::size_t n) { v_.reserve(n); }

  bool operator==(const LayerList& o) const { return v_ == o.v_; }

 private:
  static std::uint64_t next_revision();
  void touch() { revision_.store(next_revision(), std::memory_order_relaxed); }

  std::vector<Calque> v_;
  std::atomic<std::uint64_t> revision_{next_revision()};
};

// Every key is optional.
struct Habillage {
  std::string id;  // "h" and a base-36 number; left out when empty
  std::string name;
  LayerList calques;  // top layer first

  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct Habillage");
    r.opt("id", &Habillage::id, json::omit_empty);
    r.opt("name", &Habillage::name, json::omit_empty);
    r.opt("calques", &Habillage::calques);
  }
  bool operator==(const Habillage&) const = default;
  KELVARO_JSON_CONVERSIONS(Habillage)
};

}  // namespace project

// Read and written as the list of layers it holds.
template <>
struct core::json::Codec<project::LayerList> {
  static std::string expected() { return Codec<std::vector<project::Calque>>::expected(); }
  template <class In>
  static Status read(In& in, project::LayerList& out) {
    return Codec<std::vector<project::Calque>>::read(in, out.edit());
  }
  template <class Out>
  static void write(Out& out, const project::LayerList& v, const project::LayerList*) {
    Codec<std::vector<project::Calque>>::write(out, v.view(), nullptr);
  }
};
