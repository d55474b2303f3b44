#pragma once
// What a widget painted into a paint list, kept from frame to frame and
// copied as it stands while nothing it was painted from has changed: the
// vertices and indices as painted, and their runs of one clip and texture.
// Painting anew (rounded shapes, texts, pictures) is most of what a dense
// widget costs; copying what it painted is a small part of that. What the
// paint was made from is the widget's to compare; the list's own state (its
// clip, texture, flags and fringe where the paint began) is compared here.
//
//   ImDrawList* list = p.list();
//   const bool keep = gui::KeptPaint::allowed(ui, list);
//   if (keep && same_inputs && kept.fits(*list)) { kept.replay(*list); return; }
//   if (keep) kept.begin(*list);
//   ... paint ...
//   if (keep) kept.end(*list); else kept.forget();
#include <imgui.h>

#include <vector>

#include "gui/ui.h"

namespace gui {

class KeptPaint {
public:
  // Whether a paint into `list` may be kept or copied in this frame: a list
  // with a clip, and the frame's shapes not recorded (they are the
  // painter's, so a recorded frame always paints).
  static bool allowed(Ui& ui, const ImDrawList* list);

  // Whether a paint is kept and can be copied into `list` as it stands: kept
  // from a list of the same clip, texture, flags and fringe, and (a list
  // whose vertices cannot start a new base) its vertices all under a 16-bit
  // index from where the list stands.
  bool fits(const ImDrawList& list) const;
  // Paints the kept paint again as the painter would have: its vertices and
  // indices written at once, a command wherever the clip or texture changes,
  // a new vertex base wherever a 16-bit index would be passed, and the list
  // left with a last command of its own clip and texture. Copied into the
  // same list in the next GUI frame, standing as it stood (its buffers where
  // they were, as full), the vertices and indices are those the list's
  // buffers still hold there from that copy (a list's buffers are kept from
  // frame to frame and written only up to what they hold): they are taken as
  // they are rather than written again.
  void replay(ImDrawList& list);

  // Notes where the list stands before a paint.
  void begin(const ImDrawList& list);
  // Keeps what was painted since begin; nothing is kept when it cannot be
  // copied (a callback among its commands, begin not called).
  void end(const ImDrawList& list);
  void forget() {
    valid_ = false;
    placed_ = {};
  }
  bool kept() const { return valid_; }

private:
  // A stretch of commands of one clip and texture: its share of the indices.
  struct Run {
    ImVec4 clip{};
    ImTextureID texture = nullptr;
    int indices = 0;
  };
  // The vertices of one base: how many, their share of the indices and
  // runs, and the index the first had when painted (in a frame like the
  // last, the one it has again: the indices are copied as they are).
  struct Piece {
    int vertices = 0, indices = 0, runs = 0;
    unsigned first = 0;
  };
  // Where the list stood at begin.
  struct Mark {
    int commands = 0, indices = 0, vertices = 0;
    unsigned first_index = 0;  // the index of the next vertex
    unsigned vtx_offset = 0;
  };
  ImVec4 clip_{};
  ImTextureID start_texture_ = nullptr;
  ImDrawListFlags flags_ = 0;
  float fringe_ = 0.0f;
  Mark mark_;
  // Where the paint was last copied: the list, its buffers and what they
  // held, where its next vertex stood, and the GUI frame (none: -1).
  struct Placed {
    const ImDrawList* list = nullptr;
    const ImDrawVert* vertices = nullptr;
    const ImDrawIdx* indices = nullptr;
    int vtx_size = 0, idx_size = 0;
    unsigned vtx_current = 0, vtx_offset = 0;
    int frame = -1;
  };
  Placed placed_;
  bool begun_ = false, valid_ = false;
  std::vector<Run> runs_;
  std::vector<Piece> pieces_;
  std::vector<ImDrawVert> vertices_;
  std::vector<ImDrawIdx> indices_;
};

}  // namespace gui
