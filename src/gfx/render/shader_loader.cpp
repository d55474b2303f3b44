/*
 * Puts together the GLSL text of one shader stage: a header with the version, stage and defines,
 * then the file with its includes expanded. stage() calls expand(), which starts an Expander that
 * calls itself for each include and appends to one output string. The first error at any depth
 * ends the whole expansion. Nothing is cached here, so each call reads the files again.
 */
#include "gfx/render/shader_loader.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/system.h"

namespace gfx {

namespace fs = std::filesystem;

namespace {

core::Result<std::string> read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return core::err("fichier de shader illisible (" + p.string() + ")");
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// True when p (normalised) lies inside root.
bool inside(const fs::path& root, const fs::path& p) {
  // Compared component by component, so that "shaders2/a.glsl" is not taken to be inside
  // "shaders", as a plain text prefix would be.
  const fs::path r = root.lexically_normal();
  const fs::path q = p.lexically_normal();
  auto ri = r.begin();
  auto qi = q.begin();
  for (; ri != r.end(); ++ri, ++qi) {
    if (ri->empty()) continue;  // trailing separator
    if (qi == q.end() || *ri != *qi) return false;
  }
  return true;
}

std::string trim_left(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// Serves a single expand() call, because seen and depth must cover the whole tree of includes of
// one program file.
struct Expander {
  fs::path root;
  std::set<fs::path> seen;
  int depth = 0;

  core::Status add(const fs::path& file, std::string& out) {
    if (!inside(root, file)) return core::err("shader hors du dossier des shaders (" + file.string() + ")");
    const fs::path key = file.lexically_normal();
    // Recorded before the file is read, so two files that include each other end here instead of
    // recursing. The key is normalised, so "x/../a.glsl" and "a.glsl" count as one file.
    if (!seen.insert(key).second) return {};  // each file once
    // Counts the files open at once, the main one included: the 32nd nested file passes and the
    // 33rd fails.
    if (++depth > 32) return core::err("inclusions de shaders trop profondes (" + file.string() + ")");
    auto text = read_text(key);
    if (!text) return core::err(text.error());
    std::istringstream lines(*text);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
      ++n;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string t = trim_left(line);
      if (t.rfind("#version", 0) == 0) {
        out += "\n";  // keeps line numbers
        continue;
      }
      if (t.rfind("#include", 0) == 0) {
        const auto a = t.find('"');
        const auto b = a == std::string::npos ? a : t.find('"', a + 1);
        // The name must be in double quotes; the angle bracket form is an error.
        if (a == std::string::npos || b == std::string::npos)
          return core::err("inclusion mal écrite (" + key.string() + ":" + std::to_string(n) + ")");
        const std::string name = t.substr(a + 1, b - a - 1);
        fs::path inc = (key.parent_path() / name).lexically_normal();
        // The second place is not tested here. A file missing from both is reported when add()
        // fails to read it.
        if (!fs::exists(inc)) inc = (root / name).lexically_normal();
        if (auto st = add(inc, out); !st) return st;
        out += "\n";
        continue;
      }
      // Each line gets its newline back, even the last, so an included file cannot run into the
      // text after it.
      out += line;
      out += '\n';
    }
    --depth;
    return {};
  }
};

}  // namespace

core::Result<std::string> ShaderLoader::expand(const std::string& file) const {
  if (file.empty()) return core::err("shader sans nom");
  const fs::path p(file);
  // Joining an absolute path to root_ would discard root_, so it is refused before the join.
  if (p.is_absolute()) return core::err("shader hors du dossier des shaders (" + file + ")");
  Expander ex{root_.lexically_normal(), {}, 0};
  std::string out;
  if (auto st = ex.add(root_ / p, out); !st) return core::err(st.error());
  return out;
}

core::Result<std::string> ShaderLoader::stage(const std::string& file, ShaderStage stage,
                                              const std::vector<std::string>& defines) const {
  auto body = expand(file);
  if (!body) return body;
  std::string out = "#version 450 core\n";
  out += stage == ShaderStage::Vertex ? "#define KELVARO_VERTEX 1\n" : "#define KELVARO_FRAGMENT 1\n";
  for (const std::string& d : defines) {
    std::string name = d;
    std::string value;
    // Splits at the first "=" or space: "SIZE=4" and "SIZE 4" both give "#define SIZE 4", and
    // "SKINNED" gives a define without a value.
    const auto eq = d.find_first_of("= ");
    if (eq != std::string::npos) {
      name = d.substr(0, eq);
      value = d.substr(eq + 1);
    }
    bool ok = !name.empty();
    for (char c : name)
      ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    // A newline in the value would end the directive and turn the rest into shader code.
    if (!ok || value.find('\n') != std::string::npos)
      return core::err("define de shader invalide (" + d + ")");
    out += "#define " + name + (value.empty() ? "" : " " + value) + "\n";
  }
  // Makes compiler messages count from the start of the expanded body, whatever the number of
  // defines above.
  out += "#line 1\n";
  out += *body;
  return out;
}

fs::path default_shader_dir() {
  // The first variable that is set and not empty wins, without a check that the folder exists.
  for (const char* var : {"KELVARO_ASSET_ROOT", "KELVARO_SOURCE"}) {
    const char* v = std::getenv(var);
    if (v && *v) return fs::path(v) / "assets" / "shaders";
  }
  if (auto exe = platform::executable_path()) {
    // The executable's folder (the installed layout), else the nearest
    // folder above it that holds the shaders (tools and benchmarks in
    // sub-folders of a build folder).
    const fs::path own = exe->parent_path() / "assets" / "shaders";
    std::error_code ec;
    fs::path dir = exe->parent_path();
    // Climbs at most four parents, and only while the executable's own folder lacks vue.glsl. If
    // none has it, own is still returned.
    for (int i = 0; i < 4 && !fs::exists(own / "vue.glsl", ec); ++i) {
      dir = dir.parent_path();
      if (fs::exists(dir / "assets" / "shaders" / "vue.glsl", ec)) return dir / "assets" / "shaders";
    }
    return own;
  }
  // With no known executable path, the folder is relative to the working directory.
  return fs::path("assets") / "shaders";
}

}  // namespace gfx
