#pragma once
// The dressing templates of a test, in the test binary's own data folder
// (tests/support/main.cpp): emptied and filled per test.
//
//   testing_support::clear_dressing_templates();
//   testing_support::store_dressing_template("Bandeau", 2);
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "modeles/names.h"
#include "modeles/store.h"
#include "project/habillage.h"

namespace testing_support {

inline void clear_dressing_templates() {
  std::error_code ec;
  std::filesystem::remove_all(modeles::habillages_dir(), ec);
  std::filesystem::create_directories(modeles::habillages_dir());
}

// A template of that name with `layers` empty layers named c0, c1, …
inline void store_dressing_template(const std::string& name, std::size_t layers) {
  std::vector<project::Calque> calques(layers);
  for (std::size_t i = 0; i < layers; ++i) calques[i].nom = "c" + std::to_string(i);
  ASSERT_TRUE(modeles::store_habillage(name, calques).ok()) << name;
}

}  // namespace testing_support
