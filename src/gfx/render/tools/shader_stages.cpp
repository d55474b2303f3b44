// Writes the stages of a shader file as the renderer's loader puts them
// together, for glslangValidator:
//   kelvaro_shader_stages ROOT FILE OUTDIR
// For each stage the file holds (a KELVARO_VERTEX or KELVARO_FRAGMENT
// section) and each variant (the plain file, then one per line
// "// variante : NAME [NAME...]" of the file), writes OUTDIR/<stem>.<n>.vert
// or .frag and prints its path. Exit status 1 when the file cannot be read
// or put together.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/render/shader_loader.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage : kelvaro_shader_stages RACINE FICHIER DOSSIER\n");
    return 2;
  }
  const fs::path root = argv[1];
  const std::string file = argv[2];
  const fs::path out = argv[3];
  gfx::ShaderLoader loader(root);
  auto body = loader.expand(file);
  if (!body) {
    std::fprintf(stderr, "%s\n", body.error().c_str());
    return 1;
  }
  std::vector<std::vector<std::string>> variants{{}};
  {
    std::ifstream in(root / file);
    std::string line;
    const std::string mark = "// variante :";
    while (std::getline(in, line)) {
      if (line.rfind(mark, 0) != 0) continue;
      std::istringstream words(line.substr(mark.size()));
      std::vector<std::string> defs;
      for (std::string w; words >> w;) defs.push_back(w);
      variants.push_back(defs);
    }
  }
  const bool vertex = body->find("KELVARO_VERTEX") != std::string::npos;
  const bool fragment = body->find("KELVARO_FRAGMENT") != std::string::npos;
  fs::create_directories(out);
  const std::string stem = fs::path(file).stem().string();
  int n = 0;
  for (const auto& defs : variants) {
    for (int st = 0; st < 2; ++st) {
      if ((st == 0 && !vertex) || (st == 1 && !fragment)) continue;
      auto src = loader.stage(file, st == 0 ? gfx::ShaderStage::Vertex : gfx::ShaderStage::Fragment, defs);
      if (!src) {
        std::fprintf(stderr, "%s\n", src.error().c_str());
        return 1;
      }
      const fs::path p = out / (stem + "." + std::to_string(n) + (st == 0 ? ".vert" : ".frag"));
      std::ofstream(p) << *src;
      std::printf("%s\n", p.string().c_str());
    }
    ++n;
  }
  return 0;
}
