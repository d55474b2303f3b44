// The first set's dispatcher and the no-op animator.
#include "web/scenes.h"

namespace web {

namespace {

// One object stands for every scene without animation, which works because NoAnim holds no state;
// its address is also how AnimDeleter recognises it.
NoAnim& shared_no_anim() {
  static NoAnim* a = new NoAnim;  // never destroyed: boxes may outlive static destructors
  return *a;
}

}  // namespace

void AnimDeleter::operator()(SceneAnim* anim) const {
  // Compares addresses, not types, so a NoAnim allocated by make_anim would still be deleted. The
  // virtual destructor of SceneAnim lets the base pointer free the whole animator.
  if (anim != &shared_no_anim()) delete anim;
}

AnimBox no_anim() { return AnimBox(&shared_no_anim()); }

namespace scenes {

AnimBox build(std::string_view kind, BuildCtx& ctx) {
  if (kind == "orbites") return build_orbites(ctx);
  if (kind == "asteroides") return build_asteroides(ctx);
  if (kind == "tunnel") return build_tunnel(ctx);
  if (kind == "averse") return build_averse(ctx);
  if (kind == "lanternes") return build_lanternes(ctx);
  if (kind == "prairie") return build_prairie(ctx);
  if (kind == "tambour") return build_tambour(ctx);
  if (kind == "constellation") return build_constellation(ctx);
  if (kind == "eclats") return build_eclats(ctx);
  if (kind == "essaim") return build_essaim(ctx);
  if (kind == "geode") return build_geode(ctx);
  if (kind == "mur") return build_mur(ctx);
  if (kind == "systeme") return build_systeme(ctx);
  if (kind == "gyroide") return build_gyroide(ctx);
  if (kind == "champ") return build_champ(ctx);
  if (kind == "ocean") return build_ocean(ctx);
  if (kind == "relief") return build_relief(ctx);
  if (kind == "hyperespace") return build_hyperespace(ctx);
  if (kind == "trou-noir") return build_trou_noir(ctx);
  if (kind == "meduse") return build_meduse(ctx);
  // Reached with ctx unchanged, since the tests above only read kind. The box is not null, so the
  // caller can run animate on it like any other.
  return no_anim();
}

}  // namespace scenes

}  // namespace web
