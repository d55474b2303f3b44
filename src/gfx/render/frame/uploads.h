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
// New pixels for a texture whose storage holds (same size and format):
// through the ring of pixel-buffer objects, so the main thread copies the
// bytes once and never waits for the GPU.
void stream_pixels(Renderer::State& s, GLuint tex, std::uint32_t width, std::uint32_t height, GLenum type,
                   const void* pixels, std::size_t bytes);
// The texture's GL name (the white placeholder when absent or broken); a
// texture whose pixels changed but not its size or format keeps its name
// and is streamed (stream_pixels); mipmaps are made again only when its
// sampler asks for them.
GLuint texture_for(Renderer::State& s, const Assets<Texture>* store, const Handle<Texture>& h);
GpuStd* std_for(Renderer::State& s, const Assets<StandardMaterial>* store, AssetId id);
GpuCustom* custom_for(Renderer& r, Renderer::State& s, const Assets<CustomMaterial>* store, AssetId id);
GpuImage* image_for(Renderer::State& s, const Assets<RenderImage>* store, AssetId id);

}  // namespace gfx::stage
