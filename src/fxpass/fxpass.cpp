/*
 * Draws each camera's effect chain over its picture, one full-screen GL pass per chunk. The
 * plug-in's build stores a shared FxPassState, puts the per-frame preparation and the image
 * uploads into the Render schedule, and registers run as a post pass of the renderer. For one
 * camera, run polls the two base programs, uploads its chunks into one uniform buffer, then finds
 * or starts a specialised program for each chunk that draws. The slot helpers turn a chunk into
 * the cache key and the shader defines of that program. Histories depend on the frame order:
 * prepare sweeps the unused ones and clears the marks, then run sets the marks again as it draws.
 */
#include "fxpass/fxpass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "core/num.h"
#include "core/program_start.h"
#include "ecs/world.h"
#include "effects/table.h"
#include "fxpass/layers.h"
#include "gfx/window_plugin.h"
#include "gfx/render/renderer.h"

namespace fxpass {

namespace {

constexpr GLuint kChunkBinding = 1;  // the block of effets_bloc.glsl
constexpr GLuint kPictureUnit = 0;
constexpr GLuint kHistoryUnit = 3;
constexpr GLuint kImagesUnit = 4;
constexpr GLuint kPictureSmoothUnit = 6;
constexpr std::size_t kChunkBytes = sizeof(effects::FxUniform);
// glBindBufferRange takes only offsets that are multiples of GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT,
// which GL allows to be 256 at most. Chunk j starts at j * kChunkBytes, so a size of 1280 = 5 *
// 256 keeps each start valid.
static_assert(kChunkBytes % 256 == 0, "chunks sit at offsets GL accepts for uniform ranges");

// The number of different kinds of a sequence.
std::size_t kinds_in(std::vector<std::uint32_t> seq) {
  // Zeros stand for slots that draw nothing, so {5, 0, 5, 2} counts as 2 kinds. The sequence is
  // taken by value because sorting the caller's would spoil a map key.
  std::erase(seq, 0u);
  std::sort(seq.begin(), seq.end());
  return static_cast<std::size_t>(std::unique(seq.begin(), seq.end()) - seq.begin());
}

// Which program pair is usable: both ready, one failed, or still waiting.
enum class Programs { Ready, Failed, Waiting };

// Both programs are polled before either result is tested. A failure wins over a program that
// still waits, and error is written only with Failed; if both failed, the history program's text
// is the one kept.
Programs poll(FxPassState& st, std::string& error) {
  const gfx::ProgramState h = st.history.poll();
  const gfx::ProgramState p = st.plain.poll();
  if (h == gfx::ProgramState::Ready && p == gfx::ProgramState::Ready) return Programs::Ready;
  if (h == gfx::ProgramState::Failed) {
    error = st.history.error();
    return Programs::Failed;
  }
  if (p == gfx::ProgramState::Failed) {
    error = st.plain.error();
    return Programs::Failed;
  }
  return Programs::Waiting;
}

// The program that draws a chunk, built for its kinds; 0 while it builds
// (the chunk is then left out) or if it failed.
GLuint program_for(FxPassState& st, const effects::FxUniform& c, bool history) {
  // The key holds what changes the program's defines from chunk to chunk: kinds in slot order,
  // history use and the presence of layers. Two chunks that differ only in their effects' values
  // share one program.
  FxPassState::VariantKey key{sequence_of(c), history, c.layer_count != 0};
  const std::vector<std::uint32_t>& seq = std::get<0>(key);
  // An empty sequence passes this test too. The base programs are built with FX_LAYERS, so they
  // can serve such a chunk whether or not it has layers, and the cache is not touched.
  if (std::none_of(seq.begin(), seq.end(), [](std::uint32_t k) { return k != 0; }))
    return history ? st.history.id() : st.plain.id();  // layers or darkening only
  auto it = st.variants.find(key);
  if (it == st.variants.end()) {
    // Evicting before the insertion keeps the map at 64 entries or fewer. On equal stamps
    // min_element takes the first one in key order.
    if (st.variants.size() >= FxPassState::kMaxVariants) {
      auto oldest = std::min_element(st.variants.begin(), st.variants.end(),
                                     [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
      st.variants.erase(oldest);
    }
    std::vector<std::string> defines = sequence_defines(std::get<0>(key), history, std::get<2>(key));
    // The limits belong to the driver, so one query serves all later variants. The result is 0 or
    // more, which leaves -1 free to mean not asked yet.
    if (st.flat_vectors < 0) st.flat_vectors = flat_vectors_for_slots();
    const std::array<int, 3> flat = flat_slots(st.flat_vectors);
    defines.push_back("FX_NA=" + std::to_string(flat[0]));
    defines.push_back("FX_NB=" + std::to_string(flat[1]));
    defines.push_back("FX_NC=" + std::to_string(flat[2]));
    defines.insert(defines.end(), st.defines.begin(), st.defines.end());
    Variant v;
    v.program = gfx::AsyncProgram(st.loader, kShaderFile, kShaderFile, std::move(defines));
    // The key is moved into the map here, so neither key nor seq may be read below this line; the
    // error message reads it->first instead.
    it = st.variants.emplace(std::move(key), std::move(v)).first;
  }
  Variant& v = it->second;
  // Stamped on each request, even while the program builds or after it failed, so eviction goes by
  // demand and not by successful draws.
  v.used = st.frames;
  switch (v.program.poll()) {
    case gfx::ProgramState::Ready: return v.program.id();
    case gfx::ProgramState::Waiting: ++st.left_while_building; return 0;
    case gfx::ProgramState::Failed:
      // A failed variant stays in the map, so the next frames find it there instead of starting
      // the same build again, and the flag limits the log to one line per entry.
      if (!v.reported) {
        v.reported = true;
        spdlog::error("effets : programme de {} genres impossible à préparer : {}", kinds_in(std::get<0>(it->first)),
                      v.program.error());
      }
      return 0;
  }
  return 0;
}

void run(ecs::World& world, gfx::PostView& view) {
  FxPassState* st = &*world.res_mut<FxPassState>();
  if (!st) return;
  const effects::FxUniform* first = world.get<effects::FxUniform>(view.camera());
  if (!first) return;  // a camera without effects
  const effects::FxExtra* extra = world.get<effects::FxExtra>(view.camera());

  std::string error;
  switch (poll(*st, error)) {
    case Programs::Failed:
      // exchange returns the former value, so the message appears once for all cameras and frames.
      // Returning before view.write() leaves the picture as it was.
      if (!EFFECTS_FAILED.exchange(true)) spdlog::error("passe des effets impossible à préparer : {}", error);
      return;
    case Programs::Waiting: {
      // Until the programs are ready the picture is transparent black.
      const gfx::PostWrite io = view.write();
      ++st->swaps;
      const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      glClearNamedFramebufferfv(io.framebuffer, GL_COLOR, 0, zero);
      return;
    }
    case Programs::Ready: break;
  }
  if (!EFFECTS_READY.exchange(true)) spdlog::info("effets prêts en {:.1f} s", core::seconds_since_start());

  // The chunks of this camera, in drawing order.
  const std::size_t n = 1 + (extra ? extra->chunks.size() : 0);
  auto chunk = [&](std::size_t j) -> const effects::FxUniform& { return j == 0 ? *first : extra->chunks[j - 1]; };
  bool any = false;
  for (std::size_t j = 0; j < n && !any; ++j) any = draws(chunk(j));
  if (!any) return;  // an empty chain costs no pass

  // All chunks in one buffer, each at its own 1280-byte range.
  const std::size_t bytes = n * kChunkBytes;
  // glNamedBufferStorage makes a fixed-size store, so growing needs a new buffer object. The
  // buffer never shrinks: after a camera with 3 chunks (3840 bytes), a camera with one chunk
  // rewrites only the first 1280. Cameras can share it because GL executes uploads and draws in
  // the order they are issued.
  if (!st->chunks || st->chunks_size < bytes) {
    st->chunks = gfx::gl::make_buffer();
    glNamedBufferStorage(st->chunks.id(), static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_STORAGE_BIT);
    st->chunks_size = bytes;
  }
  // The first chunk lives in its own component and the others lie side by side in the extra
  // vector, hence two uploads. Chunks that draw nothing are uploaded too, so that chunk j is found
  // at j * kChunkBytes.
  glNamedBufferSubData(st->chunks.id(), 0, static_cast<GLsizeiptr>(kChunkBytes), first);
  if (extra && !extra->chunks.empty())
    glNamedBufferSubData(st->chunks.id(), static_cast<GLintptr>(kChunkBytes),
                         static_cast<GLsizeiptr>(extra->chunks.size() * kChunkBytes), extra->chunks.data());

  const gfx::Renderer* renderer = world.res<gfx::Renderer>();
  const GLuint array = image_array(world);
  // Until the image array is made, the renderer's placeholder array texture takes its unit.
  const GLuint images = array ? array : renderer ? renderer->placeholder_array_texture() : 0;
  const GLuint placeholder = renderer ? renderer->white_texture() : 0;
  const GLsizei w = static_cast<GLsizei>(view.size().width);
  const GLsizei h = static_cast<GLsizei>(view.size().height);
  if (!st->framebuffer) st->framebuffer = gfx::gl::make_framebuffer();

  for (std::size_t j = 0; j < n; ++j) {
    const effects::FxUniform& c = chunk(j);
    if (!draws(c)) continue;  // still counts in j
    const bool with_history = needs_history(c);
    const GLuint program = program_for(*st, c, with_history);
    // Both skips come before view.write(), which swaps the view's textures: a swap with no draw
    // after it would pass on a picture this chunk never wrote.
    if (!program) continue;  // its program builds: the picture passes for now
    gfx::HistoryPair* pair = nullptr;
    if (with_history) {
      const FxPassState::Key key{view.camera(), static_cast<std::uint32_t>(j)};
      pair = &st->histories[key];
      // The first use in a frame prepares the pair, and the mark saves it from the next sweep. A
      // chunk skipped above gets no mark, so its history is freed by the next prepare and begins
      // anew when the chunk is drawn again.
      if (!st->seen.count(key)) {
        pair->prepare(view.size(), view.format());
        st->seen.insert(key);
      }
    }
    const gfx::PostWrite io = view.write();
    ++st->swaps;
    ++st->passes;
    if (pair) {
      glNamedFramebufferTexture(st->framebuffer.id(), GL_COLOR_ATTACHMENT0, io.destination, 0);
      glNamedFramebufferTexture(st->framebuffer.id(), GL_COLOR_ATTACHMENT1, pair->next(), 0);
      // A framebuffer object draws to its first colour attachment alone by default; without this
      // list the history output would be lost.
      const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
      glNamedFramebufferDrawBuffers(st->framebuffer.id(), 2, both);
      glBindFramebuffer(GL_FRAMEBUFFER, st->framebuffer.id());
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, io.framebuffer);
    }
    glViewport(0, 0, w, h);
    glBindTextureUnit(kPictureUnit, io.source);
    glBindSampler(kPictureUnit, st->nearest.id);
    // A sampler belongs to a texture unit, so the same picture is bound twice to give the shader
    // both exact texels and smoothed reads.
    glBindTextureUnit(kPictureSmoothUnit, io.source);
    glBindSampler(kPictureSmoothUnit, st->linear.id);
    // The history: the chunk's own input on the frame its pair is made.
    glBindTextureUnit(kHistoryUnit, pair ? (pair->empty() ? io.source : pair->previous()) : placeholder);
    glBindSampler(kHistoryUnit, st->linear.id);
    glBindTextureUnit(kImagesUnit, images);
    glBindSampler(kImagesUnit, st->linear.id);
    glBindBufferRange(GL_UNIFORM_BUFFER, kChunkBinding, st->chunks.id(), static_cast<GLintptr>(j * kChunkBytes),
                      static_cast<GLsizeiptr>(kChunkBytes));
    glUseProgram(program);
    gfx::draw_fullscreen_triangle();
  }
  // A bound sampler overrides the texture's own filtering on its unit, so one left here would
  // alter what later passes read through these units.
  for (GLuint unit : {kPictureUnit, kHistoryUnit, kImagesUnit, kPictureSmoothUnit}) glBindSampler(unit, 0);
  // The attached textures belong to the view and to the histories. Deleting a texture does not
  // detach it from a framebuffer that is not bound, so staying attached would keep its storage
  // alive.
  glNamedFramebufferTexture(st->framebuffer.id(), GL_COLOR_ATTACHMENT0, 0, 0);
  glNamedFramebufferTexture(st->framebuffer.id(), GL_COLOR_ATTACHMENT1, 0, 0);
}

}  // namespace

// Needs a current GL context. The reset comes first so that a second make does not leak the former
// sampler.
void Sampler::make(bool linear) {
  reset();
  glCreateSamplers(1, &id);
  glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(id, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(id, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(id, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  glSamplerParameterf(id, GL_TEXTURE_MIN_LOD, 0.0f);
  glSamplerParameterf(id, GL_TEXTURE_MAX_LOD, 32.0f);
}

// With id 0 no GL call is made, so a Sampler that was never made, or was moved from, can be
// destroyed without a context.
void Sampler::reset() {
  if (id) glDeleteSamplers(1, &id);
  id = 0;
}

std::uint32_t slot_kind(const effects::FxUniform& chunk, std::size_t j) {
  if (j >= effects::kSlots) return 0;
  // The kind is stored as a float; adding a half before the cast rounds it, so 2.6 becomes 3.1 and
  // then 3.
  return core::sat_cast<std::uint32_t>(chunk.slots_a[j][0] + 0.5f);
}

std::vector<std::uint32_t> kinds_of(const effects::FxUniform& chunk) {
  std::vector<std::uint32_t> kinds;
  // count is capped at the number of slots, so a larger value cannot lead past the slot array.
  const std::size_t used = std::min<std::size_t>(chunk.count, effects::kSlots);
  for (std::size_t j = 0; j < used; ++j) {
    const std::uint32_t k = slot_kind(chunk, j);
    if (effects::known_shader_kind(k)) kinds.push_back(k);
  }
  // std::unique removes only equal neighbours, hence the sort: slots holding known kinds 7, 3, 7
  // give {3, 7}.
  std::sort(kinds.begin(), kinds.end());
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  return kinds;
}

std::vector<std::uint32_t> sequence_of(const effects::FxUniform& chunk) {
  std::vector<std::uint32_t> seq;
  const std::size_t used = std::min<std::size_t>(chunk.count, effects::kSlots);
  for (std::size_t j = 0; j < used; ++j) {
    const std::uint32_t k = slot_kind(chunk, j);
    // The 0 keeps the place of an unknown slot. Leaving it out would shift the later kinds, and
    // the FX_S<j> defines would then name the wrong slots.
    seq.push_back(effects::known_shader_kind(k) ? k : 0);
  }
  return seq;
}

// For {7, 0, 3} this gives FX_K3 and FX_K7 with their class defines, then FX_SEQ, FX_S0=7 and
// FX_S2=3; slot 1 gets no define.
std::vector<std::string> sequence_defines(const std::vector<std::uint32_t>& sequence, bool history, bool layers) {
  std::vector<std::uint32_t> kinds;
  for (std::uint32_t k : sequence)
    if (k != 0) kinds.push_back(k);
  std::sort(kinds.begin(), kinds.end());
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  std::vector<std::string> d = kind_defines(kinds, history, layers);
  d.emplace_back("FX_SEQ");
  for (std::size_t j = 0; j < sequence.size(); ++j)
    if (sequence[j] != 0) d.push_back("FX_S" + std::to_string(j) + "=" + std::to_string(sequence[j]));
  return d;
}

// Each group takes what the one before left over: 25 vectors give {12, 8, 5}, 9 give {9, 0, 0},
// and a negative number gives three zeros.
std::array<int, 3> flat_slots(int vectors) {
  const int slots = static_cast<int>(effects::kSlots);
  const int a = std::clamp(vectors, 0, slots);
  const int b = std::clamp(vectors - a, 0, 8);
  const int c = std::clamp(vectors - a - b, 0, 7);
  return {a, b, c};
}

int flat_vectors_for_slots() {
  GLint outputs = 0, inputs = 0, varyings = 0;
  glGetIntegerv(GL_MAX_VERTEX_OUTPUT_COMPONENTS, &outputs);
  glGetIntegerv(GL_MAX_FRAGMENT_INPUT_COMPONENTS, &inputs);
  glGetIntegerv(GL_MAX_VARYING_COMPONENTS, &varyings);
  // The limits count components, four to a vector: 64, 128 and 60 give 60 / 4 - 6 = 9 vectors. The
  // floor of 0 covers a driver with too few.
  return std::max(std::min({outputs, inputs, varyings}) / 4 - 6, 0);
}

std::vector<std::string> kind_defines(const std::vector<std::uint32_t>& kinds, bool history, bool layers) {
  std::vector<std::string> d;
  bool warps = false, colours = false;
  // Expects each kind once, as a repeat would push its define twice. The conditional below selects
  // which flag to set: a Warp kind sets warps, a kind of another class sets colours.
  for (std::uint32_t k : kinds) {
    d.push_back("FX_K" + std::to_string(k));
    (effects::class_of(k) == effects::KindClass::Warp ? warps : colours) = true;
  }
  if (warps) d.emplace_back("FX_WARPS");
  if (colours) d.emplace_back("FX_COLOURS");
  if (history) d.emplace_back("FX_HISTORY");
  if (layers) d.emplace_back("FX_LAYERS");
  return d;
}

// count alone is enough, even if its slots hold only unknown kinds; such a chunk goes through a
// base program.
bool draws(const effects::FxUniform& chunk) { return chunk.count != 0 || chunk.layer_count != 0 || chunk.black > 0.0f; }

// Slots past count are ignored, whatever they hold. run uses this one answer both for the
// program's variant and for the second colour target, which must agree.
bool needs_history(const effects::FxUniform& chunk) {
  const std::size_t used = std::min<std::size_t>(chunk.count, effects::kSlots);
  for (std::size_t j = 0; j < used; ++j)
    if (effects::reads_history(slot_kind(chunk, j))) return true;
  return false;
}

// Looks at the variants only, not at the two base programs, and reads their state without polling
// them.
bool FxPassState::building() const {
  return std::any_of(variants.begin(), variants.end(),
                     [](const auto& v) { return v.second.program.state() == gfx::ProgramState::Waiting; });
}

// The sweep must come before the clear, or every history would be lost each frame. A camera last
// drawn in frame 9 keeps its histories through the prepare of frame 10 and loses them in that of
// frame 11. The frame counter is also the clock of the variants' stamps.
void prepare(ecs::World& world) {
  auto st = world.res_mut<FxPassState>();
  if (!st) return;
  std::erase_if(st->histories, [&](const auto& h) { return !st->seen.count(h.first); });
  st->seen.clear();
  ++st->frames;
}

void FxPassPlugin::build(ecs::App& app) {
  ecs::World& world = app.world();
  auto renderer = world.res_mut<gfx::Renderer>();
  if (!renderer) return;  // no renderer: nothing to draw into
  FxPassState st;
  const gfx::ShaderLoader loader = shader_dir.empty() ? renderer->shaders() : gfx::ShaderLoader(shader_dir);
  // The two programs with no kind: the file compiles (every kind's code is
  // checked) and the pass is ready; they are fast to build, since no kind
  // is reached.
  auto base = [&](bool history) {
    std::vector<std::string> d = kind_defines({}, history, true);  // they draw layers-only chunks
    d.insert(d.end(), defines.begin(), defines.end());
    return gfx::AsyncProgram(loader, kShaderFile, kShaderFile, std::move(d));
  };
  st.plain = base(false);
  st.history = base(true);
  // program_for builds variants long after this call; these copies give them the same shader
  // folder and extra defines as the base programs.
  st.loader = loader;
  st.defines = defines;
  world.insert_resource(std::move(st));
  app.add_systems(ecs::Schedule::Render, ecs::system(kPrepareName, [](ecs::World& w) {
                    prepare(w);
                    // Samplers once the context exists.
                    auto s = w.res_mut<FxPassState>();
                    // The two samplers are made together, so the id of nearest answers for both.
                    if (s && !s->nearest.id) s->nearest.make(false), s->linear.make(true);
                  }));
  // The image array's uploads, before any camera draws.
  app.add_systems(ecs::Schedule::Render,
                  ecs::system(kWriteLayersName, write_layers).before(gfx::steps::kClearWindows));
  renderer->add_post_pass(kPassName, run);
}

}  // namespace fxpass
