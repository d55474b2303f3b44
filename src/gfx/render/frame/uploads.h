#pragma once
// GPU copies of what the stores hold, made on first use and again whenever
// the asset's revision changes (buffers keep their storage while the size
// allows): meshes (a vertex buffer of every attribute, indices, morph
// targets as a buffer texture, one vertex array per layout), textures,
// standard and custom materials' blocks, and RenderImage targets.
#include "gfx/render/frame/state.h"

namespace gfx::stage {

// The mesh's GPU copy, or null when it has no vertex or an index beyond them.
GpuMesh* mesh_for(Renderer::State& s, const Assets<Mesh>& store, AssetId id);
// The vertex array of the mesh for a layout (null: the standard material's).
GLuint vao_for(GpuMesh& g, std::uint64_t key, const std::vector<VertexInput>* layout);
// The texture's GL name (the white placeholder when absent or broken).
GLuint texture_for(Renderer::State& s, const Assets<Texture>* store, const Handle<Texture>& h);
GpuStd* std_for(Renderer::State& s, const Assets<StandardMaterial>* store, AssetId id);
GpuCustom* custom_for(Renderer& r, Renderer::State& s, const Assets<CustomMaterial>* store, AssetId id);
GpuImage* image_for(Renderer::State& s, const Assets<RenderImage>* store, AssetId id);

}  // namespace gfx::stage
