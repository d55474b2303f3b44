/*
 * Builds glTF documents in memory and serialises them. Data goes in before its users, because
 * view(), accessor() and push() hand back array indices that later calls take as references. The
 * bytes and the JSON pointing into them grow together, so offsets stay right only while bin is
 * appended to. The buffer entry is added to a copy at output time, so a writer can be saved,
 * extended and saved again. The cube builder at the end goes through the same calls.
 */
#pragma once
// Writes small glTF files for the tests and the benchmark: a JSON document
// and one binary buffer, saved as .glb, as .gltf with the buffer inline
// (a data: URI) or as .gltf beside a .bin file.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace gltf_test {

using json = nlohmann::json;

inline constexpr int kByte = 5120, kUByte = 5121, kShort = 5122, kUShort = 5123, kUInt = 5125, kFloat = 5126;

class Writer {
public:
  Writer() {
    doc["asset"] = {{"version", "2.0"}, {"generator", "kelvaro tests"}};
  }

  // The methods here never put a "buffers" entry in doc: finished() adds it to a copy, when the
  // size of bin is known.
  json doc;
  std::vector<std::uint8_t> bin;

  // Appends bytes (4-aligned) as a buffer view; returns its index.
  int view(const void* data, std::size_t bytes, int stride = 0) {
    while (bin.size() % 4) bin.push_back(0);
    // Taken after the padding: with 6 bytes in bin, two zeros go in and the view starts at 8. The
    // padding is not part of byteLength.
    const std::size_t at = bin.size();
    bin.resize(at + bytes);
    // An empty vector may hand over a null pointer, which memcpy must not get even for zero bytes.
    if (bytes) std::memcpy(bin.data() + at, data, bytes);
    json v = {{"buffer", 0}, {"byteOffset", at}, {"byteLength", bytes}};
    if (stride) v["byteStride"] = stride;
    return push("bufferViews", v);
  }
  int accessor(int view_index, int component, std::size_t count, const char* type, bool normalized = false,
               std::size_t offset = 0) {
    // count is in elements, not bytes or components, and offset is relative to the start of the
    // view.
    json a = {{"bufferView", view_index}, {"componentType", component}, {"count", count}, {"type", type}};
    if (offset) a["byteOffset"] = offset;
    if (normalized) a["normalized"] = true;
    return push("accessors", a);
  }
  // Floats, `width` per element ("SCALAR", "VEC2", "VEC3", "VEC4", "MAT4").
  int floats(const std::vector<float>& v, const char* type) {
    // Any type not named here counts as 16 wide, so only MAT4 may fall through. Twenty-four floats
    // as VEC3 give a count of 8.
    const std::size_t width = std::string(type) == "SCALAR" ? 1
                              : std::string(type) == "VEC2" ? 2
                              : std::string(type) == "VEC3" ? 3
                              : std::string(type) == "VEC4" ? 4
                                                            : 16;
    const int bv = view(v.data(), v.size() * 4);
    const int a = accessor(bv, kFloat, v.size() / width, type);
    if (std::string(type) == "VEC3" && !v.empty()) {  // POSITION needs min and max
      // Both bounds start at the first vector, so no artificial limits are needed. Normals and
      // animated translations get bounds too, as the test is on the type and not on the use.
      json mn = {v[0], v[1], v[2]}, mx = mn;
      for (std::size_t i = 0; i + 2 < v.size(); i += 3)
        for (int c = 0; c < 3; ++c) {
          mn[c] = std::min(mn[c].get<float>(), v[i + std::size_t(c)]);
          mx[c] = std::max(mx[c].get<float>(), v[i + std::size_t(c)]);
        }
      doc["accessors"][std::size_t(a)]["min"] = mn;
      doc["accessors"][std::size_t(a)]["max"] = mx;
    }
    return a;
  }
  int u16(const std::vector<std::uint16_t>& v, const char* type = "SCALAR") {
    const int bv = view(v.data(), v.size() * 2);
    const std::size_t width = std::string(type) == "VEC4" ? 4 : 1;
    return accessor(bv, kUShort, v.size() / width, type);
  }
  int u32(const std::vector<std::uint32_t>& v) {
    const int bv = view(v.data(), v.size() * 4);
    return accessor(bv, kUInt, v.size(), "SCALAR");
  }
  int push(const char* key, json value) {
    // A missing key yields null, and push_back turns null into an array, so a list needs no set-up
    // before its first entry.
    doc[key].push_back(std::move(value));
    return static_cast<int>(doc[key].size() - 1);
  }
  int node(json n) { return push("nodes", std::move(n)); }
  int mesh(json m) { return push("meshes", std::move(m)); }
  int material(json m) { return push("materials", std::move(m)); }
  int scene(std::vector<int> roots, const std::string& name = "") {
    json s = {{"nodes", roots}};
    if (!name.empty()) s["name"] = name;
    const int i = push("scenes", s);
    if (!doc.contains("scene")) doc["scene"] = i;
    return i;
  }
  // parent must be an index that node() has returned. Children keep the order of the calls.
  void add_child(int parent, int child) { doc["nodes"][std::size_t(parent)]["children"].push_back(child); }
  void use_extension(const std::string& e, bool required = false) {
    doc["extensionsUsed"].push_back(e);
    if (required) doc["extensionsRequired"].push_back(e);
  }

  // The document with its buffer declared (uri as given; none: GLB chunk).
  json finished(const std::string& uri = "", std::size_t declared = SIZE_MAX) const {
    json d = doc;
    // SIZE_MAX means no size was given: the padded size is declared, and an empty bin gets no
    // buffer at all. An explicit size declares a buffer even when bin is empty.
    if (!bin.empty() || declared != SIZE_MAX) {
      json b = {{"byteLength", declared == SIZE_MAX ? padded() : declared}};
      if (!uri.empty()) b["uri"] = uri;
      d["buffers"] = json::array({b});
    }
    return d;
  }

  std::vector<std::uint8_t> glb(const json& d) const {
    std::string text = d.dump();
    while (text.size() % 4) text.push_back(' ');
    std::vector<std::uint8_t> body = bin;
    while (body.size() % 4) body.push_back(0);
    std::vector<std::uint8_t> out;
    out.reserve(12 + 8 + text.size() + 8 + body.size());
    // Shifting gives little-endian bytes on any host, as GLB requires.
    auto u32le = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The header takes 12 bytes and each chunk head 8. With 24 bytes of padded text and 8 of data
    // the total is 12 + 8 + 24 + 8 + 8 = 60; without data the second chunk goes, head included.
    const std::size_t total = 12 + 8 + text.size() + (body.empty() ? 0 : 8 + body.size());
    for (char c : std::string("glTF")) out.push_back(static_cast<std::uint8_t>(c));
    u32le(2);
    u32le(static_cast<std::uint32_t>(total));
    u32le(static_cast<std::uint32_t>(text.size()));
    u32le(0x4E4F534Au);
    for (char c : text) out.push_back(static_cast<std::uint8_t>(c));
    if (!body.empty()) {
      u32le(static_cast<std::uint32_t>(body.size()));
      u32le(0x004E4942u);
      for (std::uint8_t b : body) out.push_back(b);
    }
    return out;
  }
  std::vector<std::uint8_t> glb() const { return glb(finished()); }

  std::string gltf_embedded() const {
    return finished("data:application/octet-stream;base64," + base64(bin)).dump();
  }

  // Writers to files.
  void write_glb(const std::filesystem::path& p) const { save(p, glb()); }
  void write_gltf(const std::filesystem::path& p) const {
    const std::string t = gltf_embedded();
    save(p, std::vector<std::uint8_t>(t.begin(), t.end()));
  }
  // .gltf plus "<stem>.bin" beside it.
  void write_gltf_bin(const std::filesystem::path& p) const {
    const std::string bin_name = p.stem().string() + ".bin";
    save(p.parent_path() / bin_name, bin);
    // The .bin is saved without padding, so its exact size is declared instead of the rounded one.
    const std::string t = finished(bin_name, bin.size()).dump();
    save(p, std::vector<std::uint8_t>(t.begin(), t.end()));
  }

  static void save(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static void save_text(const std::filesystem::path& p, const std::string& t) {
    save(p, std::vector<std::uint8_t>(t.begin(), t.end()));
  }

  static std::string base64(const std::vector<std::uint8_t>& in) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Three bytes become four characters of 6 bits. v stays below 2^24, so v >> 18 is below 64 and
    // needs no mask.
    for (; i + 2 < in.size(); i += 3) {
      const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
      out += k[v >> 18];
      out += k[(v >> 12) & 63];
      out += k[(v >> 6) & 63];
      out += k[v & 63];
    }
    // One byte is left over: 255 gives indices 63 and 48, hence "/w==". Empty input matches
    // neither branch and gives an empty string.
    if (i + 1 == in.size()) {
      const std::uint32_t v = std::uint32_t{in[i]} << 16;
      out += k[v >> 18];
      out += k[(v >> 12) & 63];
      out += "==";
    } else if (i + 2 == in.size()) {
      const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8);
      out += k[v >> 18];
      out += k[(v >> 12) & 63];
      out += k[(v >> 6) & 63];
      out += '=';
    }
    return out;
  }

private:
  // Must round as glb() pads the body, so that the declared size equals the chunk's: 5 becomes 8,
  // 8 stays 8.
  std::size_t padded() const { return (bin.size() + 3) / 4 * 4; }
};

// A unit cube (24 vertices with normals and uvs, 36 u16 indices); returns
// the mesh index. Material index (or -1).
inline int add_cube_mesh(Writer& w, const std::string& name, int material = -1, float half = 0.5f) {
  std::vector<float> pos, nrm, uv;
  std::vector<std::uint16_t> idx;
  const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int f = 0; f < 6; ++f) {
    const float nx = faces[f][0], ny = faces[f][1], nz = faces[f][2];
    // Two axes across the face.
    float ux = ny != 0 ? 1.0f : 0.0f, uy = 0.0f, uz = ny != 0 ? 0.0f : (nx != 0 ? 0.0f : 1.0f);
    if (nx != 0) { ux = 0; uy = 0; uz = 1; }
    // Before this line u is (0, 0, 1) on the z faces, parallel to the normal; the cross product
    // below would be zero and the face would collapse.
    if (nz != 0) { ux = 1; uy = 0; uz = 0; }
    // v = n × u. On the +x face u is (0, 0, 1) and v is (0, -1, 0), so the first corner (-1, -1)
    // lands at half * (1, 1, -1).
    const float vx = ny * uz - nz * uy, vy = nz * ux - nx * uz, vz = nx * uy - ny * ux;
    // Read before the face's corners go in: 0, 4, 8 and so on up to 20. Faces share no vertices,
    // since each needs its own normal.
    const std::uint16_t base = static_cast<std::uint16_t>(pos.size() / 3);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
      pos.insert(pos.end(), {half * (nx + c[0] * ux + c[1] * vx), half * (ny + c[0] * uy + c[1] * vy),
                             half * (nz + c[0] * uz + c[1] * vz)});
      nrm.insert(nrm.end(), {nx, ny, nz});
      uv.insert(uv.end(), {(c[0] + 1) / 2, (c[1] + 1) / 2});
    }
    // Counter-clockwise seen from outside: u × v points along the normal.
    idx.insert(idx.end(), {base, std::uint16_t(base + 1), std::uint16_t(base + 2), base, std::uint16_t(base + 2),
                           std::uint16_t(base + 3)});
  }
  // Braced lists are evaluated left to right, so on a fresh writer positions, normals, uvs and
  // indices become accessors 0 to 3.
  json prim = {{"attributes",
                {{"POSITION", w.floats(pos, "VEC3")}, {"NORMAL", w.floats(nrm, "VEC3")},
                 {"TEXCOORD_0", w.floats(uv, "VEC2")}}},
               {"indices", w.u16(idx)}};
  if (material >= 0) prim["material"] = material;
  json m = {{"primitives", json::array({prim})}};
  if (!name.empty()) m["name"] = name;
  return w.mesh(m);
}

}  // namespace gltf_test
