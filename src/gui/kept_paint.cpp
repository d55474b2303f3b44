#include "gui/kept_paint.h"

#include <algorithm>
#include <cstring>

namespace gui {

namespace {

bool same_clip(const ImVec4& a, const ImVec4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The most vertices one base holds under a 16-bit index.
constexpr unsigned kIndexLimit = sizeof(ImDrawIdx) == 2 ? (1u << 16) : ~0u;

}  // namespace

bool KeptPaint::allowed(Ui& ui, const ImDrawList* list) {
  return list && list->_ClipRectStack.Size > 0 && !ui.record().enabled();
}

bool KeptPaint::fits(const ImDrawList& list) const {
  if (!valid_ || list._ClipRectStack.Size < 1) return false;
  if (!same_clip(list._ClipRectStack.back(), clip_) || list._CmdHeader.TextureId != start_texture_ ||
      list.Flags != flags_ || list._FringeScale != fringe_)
    return false;
  // A list that cannot start a new vertex base takes the paint only below
  // the limit (a list that can starts one where the painter would).
  if (!(list.Flags & ImDrawListFlags_AllowVtxOffset) &&
      static_cast<unsigned long long>(list._VtxCurrentIdx) + vertices_.size() >= kIndexLimit)
    return false;
  return true;
}

void KeptPaint::begin(const ImDrawList& list) {
  valid_ = false;
  placed_ = {};
  begun_ = list._ClipRectStack.Size > 0;
  if (!begun_) return;
  clip_ = list._ClipRectStack.back();
  start_texture_ = list._CmdHeader.TextureId;
  flags_ = list.Flags;
  fringe_ = list._FringeScale;
  mark_ = {list.CmdBuffer.Size, list.IdxBuffer.Size, list.VtxBuffer.Size, list._VtxCurrentIdx,
           list._CmdHeader.VtxOffset};
}

void KeptPaint::end(const ImDrawList& list) {
  valid_ = false;
  placed_ = {};
  runs_.clear();
  pieces_.clear();
  const Mark m = mark_;
  if (!begun_ || list.CmdBuffer.Size < 1 || list.IdxBuffer.Size < m.indices || list.VtxBuffer.Size < m.vertices)
    return;
  begun_ = false;
  // The piece being read: its vertex base, where its vertices begin, and
  // the index its first one has.
  unsigned base = m.vtx_offset;
  int from = m.vertices;
  Piece piece{0, 0, 0, m.first_index};
  auto close_piece = [&](int to) {
    piece.vertices = to - from;
    if (piece.indices > 0) pieces_.push_back(piece);
    return piece.indices > 0 || piece.vertices == 0;  // vertices no index names: not kept
  };
  // From the command before the mark's last: a clip or texture pushed over
  // an empty last command merges into the one before it.
  int counted = 0;
  for (int k = std::max(m.commands - 2, 0); k < list.CmdBuffer.Size; ++k) {
    const ImDrawCmd& cmd = list.CmdBuffer[k];
    // A callback's command holds no index: one from the mark's last
    // command on is the paint's own (the library never leaves a callback's
    // command last).
    if (cmd.UserCallback && k >= m.commands - 1) return;
    const int begin = std::max<int>(static_cast<int>(cmd.IdxOffset), m.indices);
    const int end = static_cast<int>(cmd.IdxOffset + cmd.ElemCount);
    if (end <= begin) continue;
    if (cmd.UserCallback) return;
    if (cmd.VtxOffset != base) {
      // A new vertex base, started where a 16-bit index would be passed.
      const int at = static_cast<int>(cmd.VtxOffset);
      if (cmd.VtxOffset < base || at < from || at > list.VtxBuffer.Size || !close_piece(at)) return;
      base = cmd.VtxOffset;
      from = at;
      piece = Piece{0, 0, 0, 0};
    }
    const bool same_run = piece.runs > 0 && runs_.back().texture == cmd.TextureId &&
                          same_clip(runs_.back().clip, cmd.ClipRect);
    if (!same_run) {
      runs_.push_back({cmd.ClipRect, cmd.TextureId, 0});
      ++piece.runs;
    }
    runs_.back().indices += end - begin;
    piece.indices += end - begin;
    counted += end - begin;
  }
  if (counted != list.IdxBuffer.Size - m.indices || !close_piece(list.VtxBuffer.Size)) return;
  vertices_.assign(list.VtxBuffer.Data + m.vertices, list.VtxBuffer.Data + list.VtxBuffer.Size);
  indices_.assign(list.IdxBuffer.Data + m.indices, list.IdxBuffer.Data + list.IdxBuffer.Size);
  // Every index names one of its piece's own vertices, all under the limit.
  const ImDrawIdx* idx = indices_.data();
  for (const Piece& p : pieces_) {
    if (static_cast<unsigned long long>(p.first) + static_cast<unsigned>(p.vertices) > kIndexLimit) return;
    for (int i = 0; i < p.indices; ++i)
      if (static_cast<unsigned>(idx[i]) - p.first >= static_cast<unsigned>(p.vertices)) return;
    idx += p.indices;
  }
  valid_ = true;
}

void KeptPaint::replay(ImDrawList& list) {
  const int frame = ImGui::GetCurrentContext() ? ImGui::GetFrameCount() : -1;
  const Placed at{&list, list.VtxBuffer.Data, list.IdxBuffer.Data, list.VtxBuffer.Size, list.IdxBuffer.Size,
                  list._VtxCurrentIdx, list._CmdHeader.VtxOffset, frame};
  // The buffers still hold the last copy where this one goes: it went into
  // this list in the frame before, from the same place, and the buffers
  // have not moved since (nor move now as the paint is reserved).
  const bool in_place = frame >= 0 && placed_.frame >= 0 && placed_.frame + 1 == frame && placed_.list == at.list &&
                        placed_.vertices == at.vertices && placed_.indices == at.indices &&
                        placed_.vtx_size == at.vtx_size && placed_.idx_size == at.idx_size &&
                        placed_.vtx_current == at.vtx_current && placed_.vtx_offset == at.vtx_offset;
  bool moved = false;
  const ImDrawVert* v = vertices_.data();
  const ImDrawIdx* in = indices_.data();
  const Run* run = runs_.data();
  for (const Piece& piece : pieces_) {
    // Reserved on the current command (a new one of a new vertex base when
    // the vertices would pass a 16-bit index), which then gives its share
    // back to each run.
    list.PrimReserve(piece.indices, piece.vertices);
    moved = moved || list.VtxBuffer.Data != at.vertices || list.IdxBuffer.Data != at.indices;
    const unsigned first = list._VtxCurrentIdx;
    if (!in_place || moved) {
      std::memcpy(list._VtxWritePtr, v, sizeof(ImDrawVert) * static_cast<std::size_t>(piece.vertices));
      ImDrawIdx* __restrict out = list._IdxWritePtr;
      if (first == piece.first) {
        std::memcpy(out, in, sizeof(ImDrawIdx) * static_cast<std::size_t>(piece.indices));
      } else {
        const auto shift = static_cast<ImDrawIdx>(first - piece.first);
        const ImDrawIdx* __restrict from = in;
        for (int i = 0; i < piece.indices; ++i) out[i] = static_cast<ImDrawIdx>(from[i] + shift);
      }
    }
    v += piece.vertices;
    in += piece.indices;
    list._VtxWritePtr += piece.vertices;
    list._IdxWritePtr += piece.indices;
    list._VtxCurrentIdx += static_cast<unsigned>(piece.vertices);
    list.CmdBuffer.back().ElemCount -= static_cast<unsigned>(piece.indices);
    unsigned at = static_cast<unsigned>(list.IdxBuffer.Size - piece.indices);
    auto command = [&](const ImVec4& clip, ImTextureID texture) {
      ImDrawCmd c;
      c.ClipRect = clip;
      c.TextureId = texture;
      c.VtxOffset = list._CmdHeader.VtxOffset;
      c.IdxOffset = at;
      list.CmdBuffer.push_back(c);
    };
    for (const Run* end = run + piece.runs; run != end; ++run) {
      ImDrawCmd& last = list.CmdBuffer.back();
      if (run->texture != last.TextureId || !same_clip(run->clip, last.ClipRect)) {
        if (last.ElemCount == 0) {
          // An empty command starts where the run does.
          last.TextureId = run->texture;
          last.ClipRect = run->clip;
        } else {
          command(run->clip, run->texture);
        }
      }
      list.CmdBuffer.back().ElemCount += static_cast<unsigned>(run->indices);
      at += static_cast<unsigned>(run->indices);
    }
    const ImDrawCmd& last = list.CmdBuffer.back();
    if (last.TextureId != list._CmdHeader.TextureId || !same_clip(last.ClipRect, list._CmdHeader.ClipRect))
      command(list._CmdHeader.ClipRect, list._CmdHeader.TextureId);
  }
  // Buffers that moved as the paint was reserved left behind what they
  // held past their ends: the next frame copies again.
  placed_ = moved ? Placed{} : at;
}

}  // namespace gui
