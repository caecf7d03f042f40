// Drawing in the OpenGL backend: GPU copies of meshes and textures, materials, instanced draws,
// the sky and the dynamic geometry (trails, particles, decals), and the pass of one camera.

#include "platform/render/gl_backend_impl.h"

namespace qm::glb {

// Returns the GPU copy of a mesh, keyed by its id, and uploads it again only when the mesh's
// version differs from the one recorded at the last upload. Stamping lastUsed on every call keeps
// the entry out of CollectGarbage, which drops copies not asked for in more than 600 frames. An
// upload leaves the mesh's vertex array bound, so callers fetch the mesh first and bind what they
// need afterwards.
const GpuMesh& GLBackend::MeshFor(const Mesh& m) {
  GpuMesh& g = meshes_[m.id()];
  g.lastUsed = frame_;
  if (g.version == m.version()) return g;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  const std::size_t n = m.vertices.size();
  std::vector<Vector3> computed;
  const std::vector<Vector3>* normals = &m.normals;
  // The loop below reads one normal per vertex, so a missing or mismatched list is replaced. The
  // calculation runs on a copy because the mesh is const and its own data has to stay as it is.
  if (m.normals.size() != n) {
    Mesh copy(m);
    copy.RecalculateNormals();
    computed = std::move(copy.normals);
    normals = &computed;
  }
  // Eight floats per vertex: position and u fill the first 16 bytes, normal and v the next 16. A
  // vertex beyond the end of the uv list gets (0, 0).
  std::vector<float> data(n * 8);
  for (std::size_t i = 0; i < n; ++i) {
    float* d = &data[i * 8];
    d[0] = m.vertices[i].x;
    d[1] = m.vertices[i].y;
    d[2] = m.vertices[i].z;
    d[3] = i < m.uv.size() ? m.uv[i].x : 0.0f;
    d[4] = (*normals)[i].x;
    d[5] = (*normals)[i].y;
    d[6] = (*normals)[i].z;
    d[7] = i < m.uv.size() ? m.uv[i].y : 0.0f;
  }
  std::vector<std::uint32_t> indices;
  indices.reserve(m.indexCount());
  g.subs.clear();
  for (int s = 0; s < m.subMeshCount(); ++s) {
    const auto& t = m.GetTriangles(s);
    // The running length of the joined index list is the sub-mesh's first index. Two sub-meshes of
    // 6 and 3 indices are recorded as (0, 6) and (6, 3), and DrawItems later picks its range from
    // that.
    g.subs.emplace_back(static_cast<std::uint32_t>(indices.size()), static_cast<std::uint32_t>(t.size()));
    indices.insert(indices.end(), t.begin(), t.end());
  }
  glBindVertexArray(g.vao);
  // Every direct bind has to be mirrored here, because BindInstances skips the bind when boundVao_
  // already names the array it wants.
  boundVao_ = g.vao;
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  // The index buffer binding is stored in the vertex array, so this must come while g.vao is
  // bound. Draws then need only the vertex array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
  // Two vec4 slots, (position, u) and (normal, v): the same 32 bytes as three attributes, one
  // fetch fewer per vertex.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(16));
  // Attributes 3 to 5 take the three pose rows and advance once per instance, not per vertex.
  // Without base instances their pointers are left unset here, and BindInstances sets them before
  // each draw.
  for (GLuint a = 3; a < 6; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  if (baseInstance_) {
    // Pointed once at the start of the instance buffer; draws pick their range by base
    // instance, so no draw changes vertex state (each change costs the driver a revalidation).
    glBindBuffer(GL_ARRAY_BUFFER, instVbo_);
    // Row r starts 16 * r bytes into a 48-byte pose: 0, 16 and 32. The pointers refer to the
    // buffer by name, so they stay good when FillInstances gives that buffer new storage.
    for (GLuint r = 0; r < 3; ++r)
      glVertexAttribPointer(3 + r, 4, GL_FLOAT, GL_FALSE, kInstanceFloats * sizeof(float),
                            reinterpret_cast<void*>(static_cast<std::uintptr_t>(r) * 16));
  }
  g.version = m.version();
  return g;
}

// Returns the GL name of a texture's GPU copy, uploading it when it is new or its version has
// changed; null stands for plain white. An upload binds the texture to the active unit, so unit 0
// should be active here: unit 1 holds the shadow map during a camera pass. When the copy is
// current nothing is bound, so callers bind the returned name themselves.
GLuint GLBackend::TextureFor(const Texture* t) {
  if (!t) t = Texture::White().get();
  GpuTexture& g = textures_[t->id()];
  g.lastUsed = frame_;
  if (g.version == t->version() && g.tex) return g.tex.id();
  if (!g.tex) g.tex.create();
  glBindTexture(GL_TEXTURE_2D, g.tex.id());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // A side of zero becomes one texel, and a texture without pixels only gets its storage
  // allocated.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, std::max(1, t->width()), std::max(1, t->height()), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, t->pixels().empty() ? nullptr : t->pixels().data());
  const bool mips = t->filterMode == FilterMode::Trilinear;
  g.levels = 1;
  if (mips) {
    glGenerateMipmap(GL_TEXTURE_2D);
    // Counts the levels of the mipmap chain from the longer side: 64 x 16 halves six times down to
    // 1, giving 7 levels.
    for (int s = std::max(t->width(), t->height()); s > 1; s /= 2) ++g.levels;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mips ? GL_LINEAR_MIPMAP_LINEAR : (t->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
  GLint wrap = t->wrapMode == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // The limit is held to the last level that exists, so a texture without mipmaps stays at level 0
  // whatever the setting. BeginFrame does the same for textures already uploaded when the setting
  // changes.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, std::min(appliedTexLimit_, g.levels - 1));
  g.version = t->version();
  return g.tex.id();
}

namespace {
// Gives the mode number MeshVariant expects. Any shader name other than "standard" and "glow" is
// drawn unlit.
int MaterialMode(const Material& m) {
  const std::string& s = m.shader();
  return s == "standard" ? 0 : (s == "glow" ? 2 : 1);
}
}  // namespace

// Writes the material's uniforms into program_, which must be the program in use. Each program
// keeps its own uniforms, so a material shared by two variants is written once into each of them.
void GLBackend::SetMaterial(const Material& m) {
  const int mode = MaterialMode(m);
  Color c = m.color();
  // For glow, intensity scales the colour itself, while the alpha sent below stays that of the
  // unscaled colour. In the other modes it scales the emission instead.
  if (mode == 2 && m.HasProperty("_Intensity")) c = c * m.GetFloat("_Intensity");
  glUniform4f(program_->color, c.r, c.g, c.b, m.color().a);
  Color e = m.HasProperty("_EmissionColor") ? m.GetColor("_EmissionColor") : Color::black();
  float ei = m.HasProperty("_Intensity") ? m.GetFloat("_Intensity") : 1.0f;
  // Glow has already spent its intensity on the colour, so its emission is sent as black.
  if (mode == 2) e = Color::black();
  SetColor3(program_->emission, e, ei);
  glUniform1f(program_->gloss, m.HasProperty("_Glossiness") ? Mathf::Clamp01(m.GetFloat("_Glossiness")) : 0.2f);
  Vector4 st = m.HasProperty("_MainTex_ST") ? m.GetVector("_MainTex_ST") : Vector4{1, 1, 0, 0};
  glUniform4f(program_->uvst, st.x, st.y, st.z, st.w);
  // Only the address is remembered, so a property edited later in the same pass would go
  // unnoticed. UseMeshProgram clears it at each new pass, which is when edits between passes are
  // picked up.
  program_->material = &m;
}

// Returns a mask in which bit i stands for candidate lamp i of the current camera, so PickLamps
// must have run. The fourth float of a lamp's position is its reach.
std::uint32_t GLBackend::LampsTouching(const Bounds& b) const {
  std::uint32_t bits = 0;
  for (int i = 0; i < lampCount_; ++i) {
    const float* P = &lampPos_[i * 4];
    // Squared distance from the lamp to the box.
    float d2 = 0;
    const float c[3] = {b.center.x, b.center.y, b.center.z}, e[3] = {b.extents.x, b.extents.y, b.extents.z};
    for (int k = 0; k < 3; ++k) {
      // On each axis only the distance beyond the box's face counts, so a lamp inside the box is
      // at distance 0. A lamp at x = 5 beside a box centred on 0 with extent 1 is 4 away: 16
      // against a squared reach of 25 touches, against 9 it does not.
      const float out = std::fabs(P[k] - c[k]) - e[k];
      if (out > 0) d2 += out * out;
    }
    if (d2 < P[3] * P[3]) bits |= 1u << i;
  }
  return bits;
}

// Three caches keep uniform traffic low: pass uniforms are written once per program and pass,
// lamps when the set changes, and material values when the material changes. The texture is
// tracked apart from these, because it belongs to the texture unit and survives a change of
// program.
bool GLBackend::UseMeshProgram(const DrawItem& it, std::uint32_t lamps, bool shadowed) {
  const Material& m = *it.material;
  const int mode = MaterialMode(m);
  // One item alone can be touched by more lamps than the shader takes. The variant is then the
  // eight-lamp one, and the packing loop below keeps the first eight candidates.
  const int lampCount = std::min(std::popcount(lamps), kMaxLamps);
  MeshProgram* p = MeshProgramFor(MeshVariant(mode, passFog_, shadowed, lampCount, m.mainTexture() != nullptr));
  if (!p) return false;
  if (p != program_) {
    glUseProgram(p->id);
    program_ = p;
  }
  // A program last used in an earlier pass still holds that pass's camera, sun and fog. Resetting
  // lamps and material as well forces both to be sent again below.
  if (p->pass != pass_) {
    SetMat4(p->viewProj, passViewProj_);
    SetMat4(p->shadowMat, shadowMat_);
    SetVec3(p->camPos, passCamPos_);
    SetColor3(p->ambient, RenderSettings::ambientLight);
    SetVec3(p->sunDir, frameSun_.towards);
    SetColor3(p->sunColor, frameSun_.color);
    glUniform1f(p->shadowTexel, 1.0f / kShadowSize);
    p->fog.Set();
    p->pass = pass_;
    p->lamps = ~0u;
    p->material = nullptr;
  }
  // A draw without lamps uses the variant for zero lamps, so there is nothing to send.
  if (lamps && p->lamps != lamps) {
    int n = 0;
    for (int i = 0; i < lampCount_ && n < kMaxLamps; ++i) {
      // Chosen lamps are packed without gaps. A mask of binary 101 puts candidate 0 in slot 0 and
      // candidate 2 in slot 1, and n ends at 2, matching the variant's lamp count.
      if (!(lamps >> i & 1u)) continue;
      std::memcpy(&drawLampPos_[n * 4], &lampPos_[i * 4], 4 * sizeof(float));
      std::memcpy(&drawLampColor_[n * 4], &lampColor_[i * 4], 4 * sizeof(float));
      std::memcpy(&drawLampDir_[n * 4], &lampDir_[i * 4], 4 * sizeof(float));
      ++n;
    }
    glUniform4fv(p->lightPos, n, drawLampPos_);
    glUniform4fv(p->lightColor, n, drawLampColor_);
    glUniform4fv(p->lightDir, n, drawLampDir_);
    p->lamps = lamps;
  }
  if (p->material != &m) SetMaterial(m);
  if (boundMaterial_ != &m) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(m.mainTexture()));
    boundMaterial_ = &m;
  }
  return true;
}

void GLBackend::OrderOpaque(const DrawList& list) {
  // Within each run of equal state the renderers that take the same lamps and the same shadow
  // choice are put side by side, so they stay one instanced draw, and nearer ones first, so
  // the depth test spares the shading of what they hide. The floor goes last: it hides little
  // and lies under most of what stands on it.
  opaque_.clear();
  // Reads the results of FindFloor, PlanShadows and PickLamps, so all three must have run for this
  // camera. The key holds the floor flag in bit 34, the shadow choice in bit 32 and the lamp mask
  // below: a shadowed item lit by lamps 0 and 2 gets 2^32 + 5.
  for (const DrawItem& it : list.opaque) {
    const std::uint32_t lamps = lampCount_ > 0 && MaterialMode(*it.material) == 0 ? LampsTouching(it.worldBounds) : 0u;
    const bool shaded = shadowValid_ && it.receiveShadows && InShadowBox(it.worldBounds);
    const bool floor = AtFloor(it.worldBounds);
    opaque_.push_back({(static_cast<std::uint64_t>(floor) << 34) | (static_cast<std::uint64_t>(shaded) << 32) | lamps, &it});
  }
  std::sort(opaque_.begin(), opaque_.end(), [](const auto& a, const auto& b) {
    // Only the floor flag outranks the sort key. The shadow and lamp bits are compared after it,
    // so they order items inside a run of equal state and do not split the run.
    if ((a.first >> 34) != (b.first >> 34)) return (a.first >> 34) < (b.first >> 34);
    if (a.second->sortKey != b.second->sortKey) return a.second->sortKey < b.second->sortKey;
    if (a.first != b.first) return a.first < b.first;
    return a.second->distance < b.second->distance;
  });
  opaqueItems_.clear();
  // The items are copied in draw order. FillInstances and DrawItems must both walk this list,
  // since an item's place in it is its place in the instance buffer.
  for (const auto& o : opaque_) opaqueItems_.push_back(*o.second);
}

// Lays out every pose this camera needs in one buffer, in the order casters, opaque, transparent.
// Draws find a pose purely by position, so this order and the offsets DrawCamera passes to
// DrawItems must change together.
void GLBackend::FillInstances(const DrawList& list, bool withCasters) {
  inst_.clear();
  auto add = [this](const std::vector<DrawItem>& items) {
    for (const DrawItem& it : items) {
      // The bottom row of a pose is (0, 0, 0, 1); the shader derives the normal matrix.
      for (int r = 0; r < 3; ++r) {
        // The matrix is stored by columns, so row r is gathered across them and its fourth value,
        // m[3][r], is the translation on that axis.
        inst_.push_back(it.model.m[0][r]);
        inst_.push_back(it.model.m[1][r]);
        inst_.push_back(it.model.m[2][r]);
        inst_.push_back(it.model.m[3][r]);
      }
    }
  };
  if (withCasters) add(casters_);
  // The offset at which the opaque items begin. With 10 casters and 50 opaque items, opaque poses
  // start at 10 and transparent ones at 60; when the map is not redrawn, they start at 0 and 50.
  casterInstances_ = withCasters ? casters_.size() : 0;
  add(opaqueItems_);
  add(list.transparent);
  glBindBuffer(GL_ARRAY_BUFFER, instVbo_);
  // Capacity counts floats, 12 to a pose, and doubles from room for 2048 poses: 2049 poses need
  // 24588 floats, so 24576 grows to 49152.
  if (inst_.size() > instCapacity_) {
    while (instCapacity_ < inst_.size()) instCapacity_ *= 2;
  }
  // Orphan the old storage so the driver need not wait for the previous camera's draws.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instCapacity_ * sizeof(float)), nullptr, GL_STREAM_DRAW);
  if (!inst_.empty())
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(inst_.size() * sizeof(float)), inst_.data());
}

// Makes the mesh's vertex array current and, where base instances are missing, points its pose
// attributes at firstInstance. The array has to be bound first, because attribute pointers are
// stored in it.
void GLBackend::BindInstances(const GpuMesh& g, std::size_t firstInstance) {
  if (g.vao != boundVao_) {
    glBindVertexArray(g.vao);
    boundVao_ = g.vao;
  }
  if (baseInstance_) return;  // the VAO points at the buffer's start; the draw gives the base
  // An attribute pointer captures the buffer bound at the time of the call, and a mesh upload may
  // have left another one bound.
  glBindBuffer(GL_ARRAY_BUFFER, instVbo_);
  const GLsizei stride = kInstanceFloats * sizeof(float);
  // A pose takes 48 bytes, so instance 3 starts at byte 144 and its second row at 160.
  const std::uintptr_t base = firstInstance * kInstanceFloats * sizeof(float);
  for (GLuint r = 0; r < 3; ++r)
    glVertexAttribPointer(3 + r, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + r * 16));
}

// Without base instances firstInstance goes unused here, so BindInstances must have been called
// with the same value just before.
void GLBackend::DrawInstanced(std::uint32_t firstIndex, std::uint32_t indexCount, std::size_t firstInstance,
                              std::size_t instances) {
  // The offset is in bytes and an index takes four: first index 6 becomes 24.
  const void* offset = reinterpret_cast<void*>(static_cast<std::uintptr_t>(firstIndex) * 4);
  if (baseInstance_)
    glapi::DrawElementsInstancedBaseInstance(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, offset,
                                        static_cast<GLsizei>(instances), static_cast<GLuint>(firstInstance));
  else
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, offset,
                            static_cast<GLsizei>(instances));
}

// Items must be in the order FillInstances wrote them, with firstInstance the place of items[0]. A
// batch covering i to j - 1 is then a contiguous range of poses and becomes one draw.
void GLBackend::DrawItems(const std::vector<DrawItem>& items, std::size_t firstInstance, bool blended,
                          RenderStats& stats) {
  // Each draw gets only the lamps whose reach touches its renderers (most fragments then loop
  // over none or a few) and samples the shadow map only when it reaches into the shadow box.
  // A batch of equal neighbours grows while its lamps still fit the shader.
  auto lampsOf = [this](const DrawItem& it) {
    return lampCount_ > 0 && MaterialMode(*it.material) == 0 ? LampsTouching(it.worldBounds) : 0u;
  };
  for (std::size_t i = 0; i < items.size();) {
    const DrawItem& it = items[i];
    std::uint32_t lamps = lampsOf(it);
    std::size_t j = i + 1;
    const bool shaded = shadowValid_ && it.receiveShadows && InShadowBox(it.worldBounds);
    // Every candidate is compared with the first item of the batch. Whether it lies in the shadow
    // box matters only when a shadow map is valid and the item receives shadows; otherwise that
    // would split batches for nothing.
    while (j < items.size() && items[j].material == it.material && items[j].mesh == it.mesh &&
           items[j].subMesh == it.subMesh && items[j].receiveShadows == it.receiveShadows &&
           (!shadowValid_ || !it.receiveShadows || InShadowBox(items[j].worldBounds) == shaded)) {
      // The batch uses the union of its items' lamps. Lamps 0 to 5 joined with 4 to 9 make ten,
      // over the limit of eight, so the batch ends there. An item that adds no lamp may always
      // join, even when the first item alone is over the limit.
      const std::uint32_t more = lamps | lampsOf(items[j]);
      if (more != lamps && std::popcount(more) > kMaxLamps) break;
      lamps = more;
      ++j;
    }
    // Taken before UseMeshProgram changes boundMaterial_, so the blend function below is set only
    // when the material changes. DrawCamera clears boundMaterial_ before the transparent items, so
    // the first of them always sets it.
    const Material* before = boundMaterial_;
    // The variant could not be built, so the whole batch is left out and drawing goes on after it.
    if (!UseMeshProgram(it, lamps, shaded)) {
      i = j;
      continue;
    }
    // Counts first uses of a variant in this target and blend state that WarmUp had not covered,
    // since those may stall the frame.
    if (bool& drawn = program_->drawn[direct_ ? 1 : 0][blended ? 1 : 0]; !drawn) {
      drawn = true;
      ++stats.coldDraws;
    }
    if (blended && before != boundMaterial_) {
      if (it.material->shader() == "glow") glBlendFunc(GL_ONE, GL_ONE);
      else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    // May upload the mesh and bind its array and buffers, so it has to come before BindInstances.
    const GpuMesh& g = MeshFor(*it.mesh);
    BindInstances(g, firstInstance + i);
    const auto& sub = g.subs[static_cast<std::size_t>(it.subMesh)];
    DrawInstanced(sub.first, sub.second, firstInstance + i, j - i);
    ++stats.drawCalls;
    // Each instance repeats the whole sub-mesh: 12 indices drawn 5 times count as 20 triangles.
    stats.triangles += static_cast<std::int64_t>(sub.second / 3) * static_cast<std::int64_t>(j - i);
    i = j;
  }
}

void GLBackend::WarmUp(const DrawList& list, RenderStats& stats) {
  // The draw needs one pose in the instance buffer to point at; any will do.
  if (inst_.empty()) return;
  // The clock covers the whole search as well as the draws, and its result is later taken off the
  // frame time that Swap reports to the scale control.
  const auto start = std::chrono::steady_clock::now();
  const int warmedBefore = stats.variantsWarmed;
  bool started = false;
  for (const auto* items : {&list.opaque, &list.transparent}) {
    const bool blended = items == &list.transparent;
    std::uint8_t& warm = warmKinds_[passFog_][direct_ ? 1 : 0][blended ? 1 : 0];
    const Material* last = nullptr;  // items come sorted by material: one look per run of them
    for (const DrawItem& it : *items) {
      if (it.material == last) continue;
      last = it.material;
      const Material& m = *it.material;
      const int mode = MaterialMode(m);
      const bool textured = m.mainTexture() != nullptr;
      // Three modes, textured or not, use six bits: untextured lit is bit 0 and textured glow bit
      // 5.
      const std::uint8_t bit = static_cast<std::uint8_t>(1u << (mode * 2 + (textured ? 1 : 0)));
      if (warm & bit) continue;
      // Marked before the variants are tried, so a kind with a variant that fails to link is not
      // gone through again on every pass.
      warm |= bit;
      if (!started) {
        started = true;
        if (!warmMesh_) {
          warmMesh_ = std::make_shared<Mesh>();
          warmMesh_->name = "warm-up";
          // All three corners lie at the origin, so whatever the pose or the uniforms, the
          // triangle covers no pixels.
          warmMesh_->vertices.assign(3, Vector3::zero());
          warmMesh_->normals.assign(3, Vector3::up());
          warmMesh_->SetSubMeshCount(1);
          warmMesh_->SetTriangles({0, 1, 2}, 0);
        }
        BindInstances(MeshFor(*warmMesh_), 0);
      }
      const GpuMesh& g = MeshFor(*warmMesh_);
      // The driver compiles for the blend state too, so it is set as the transparent pass sets it
      // and undone after this kind's draws.
      if (blended) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        if (mode == 2) glBlendFunc(GL_ONE, GL_ONE);
        else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      }
      // The item's own texture: its filter and wrap are part of what the driver compiles.
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, TextureFor(m.mainTexture()));
      // Lamps and shadows vary only for lit materials; MeshVariant folds the rest together.
      const int lampCounts = mode == 0 ? kMaxLamps + 1 : 1, shadowStates = mode == 0 ? 2 : 1;
      // A lit kind goes through 9 lamp counts and 2 shadow states, 18 variants; an unlit or glow
      // kind has just one.
      for (int lamps = 0; lamps < lampCounts; ++lamps)
        for (int shadow = 0; shadow < shadowStates; ++shadow) {
          MeshProgram* p = MeshProgramFor(MeshVariant(mode, passFog_, shadow == 1, lamps, textured));
          if (!p) continue;
          bool& drawn = p->drawn[direct_ ? 1 : 0][blended ? 1 : 0];
          // The camera's own draws come before this, so variants they used are already compiled in
          // this state.
          if (drawn) continue;
          glUseProgram(p->id);
          DrawInstanced(g.subs[0].first, g.subs[0].second, 0, 1);
          drawn = true;
          ++stats.variantsWarmed;
        }
      if (blended) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
      }
    }
  }
  if (!started) return;
  // Programs and textures were bound above without going through UseMeshProgram. Clearing both
  // records makes the next item bind its own again.
  program_ = nullptr;
  boundMaterial_ = nullptr;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  warmMs_ += ms;
  if (stats.variantsWarmed == warmedBefore) return;
  char line[128];
  std::snprintf(line, sizeof line, "renderer: %d shader variants compiled ahead in %.1f ms (frame %llu)",
                stats.variantsWarmed - warmedBefore, ms, static_cast<unsigned long long>(frame_));
  Log::Info(line);
}

// Runs once per kind of target and costs only a flag test after that. Its four draws cover two
// textures, each with alpha and additive blending.
void GLBackend::WarmDynamic(RenderStats& stats) {
  bool& warm = dynWarm_[direct_ ? 1 : 0];
  if (warm) return;
  warm = true;
  const auto start = std::chrono::steady_clock::now();
  glUseProgram(dyn_.id);
  program_ = nullptr;
  boundMaterial_ = nullptr;
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(dynVao_);
  boundVao_ = dynVao_;
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
  const DynVertex none[3] = {};  // a triangle of no area: compiled, nothing drawn
  // Fits without a size check, since Init gave the buffer room for 4096 vertices. FlushDynamic
  // writes from the start again, so nothing needs restoring.
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof none, none);
  int warmed = 0;
  for (const GLuint texture : {TextureFor(nullptr), TextureFor(glowTexture_.get())})
    for (const bool additive : {false, true}) {
      glUniform1i(dyn_.additive, additive ? 1 : 0);
      if (additive) glBlendFunc(GL_ONE, GL_ONE);
      else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, texture);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      // Recorded so that FlushDynamic does not count its first real draw in this state as a cold
      // one.
      dynDrawn_[direct_ ? 1 : 0][additive ? 1 : 0] = true;
      ++warmed;
    }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  stats.variantsWarmed += warmed;
  warmMs_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void GLBackend::DrawSky(const Camera& cam, const Matrix4x4& viewProj, const Sun& sun) {
  Color top{0.30f, 0.50f, 0.85f}, horizon{0.78f, 0.86f, 0.95f}, ground{0.36f, 0.35f, 0.33f};
  float sunSize = 0.9996f;
  if (const Material* m = RenderSettings::skybox.get()) {
    if (m->HasProperty("_SkyColor")) top = m->GetColor("_SkyColor");
    if (m->HasProperty("_HorizonColor")) horizon = m->GetColor("_HorizonColor");
    if (m->HasProperty("_GroundColor")) ground = m->GetColor("_GroundColor");
    // The material gives the sun's size as an angle in radians, held to 0 to 0.5, and the uniform
    // takes its cosine. The default of 0.9996 corresponds to about 0.028 radians.
    if (m->HasProperty("_SunSize")) sunSize = std::cos(Mathf::Clamp(m->GetFloat("_SunSize"), 0.0f, 0.5f));
    if (m->HasProperty("_Exposure")) {
      float e = m->GetFloat("_Exposure");
      // Exposure scales the three sky colours only; the sun's colour is sent as it is.
      top = top * e, horizon = horizon * e, ground = ground * e;
    }
  }
  glUseProgram(sky_.id);
  program_ = nullptr;
  SetMat4(sky_.invViewProj, viewProj.inverse());
  SetVec3(sky_.camPos, cam.transform()->position());
  SetColor3(sky_.top, top);
  SetColor3(sky_.horizon, horizon);
  SetColor3(sky_.ground, ground);
  SetVec3(sky_.sunDir, sun.towards);
  SetColor3(sky_.sunColor, sun.color);
  glUniform1f(sky_.sunSize, sunSize);
  sky_.fog.Set();
  glDisable(GL_CULL_FACE);  // the full-screen triangle winds either way
  glDepthFunc(GL_LEQUAL);   // at the far plane, where the depth buffer was cleared to
  glDepthMask(GL_FALSE);
  // The three vertices have no attributes, but a core profile context still needs some vertex
  // array bound to draw.
  glBindVertexArray(emptyVao_);
  boundVao_ = emptyVao_;
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}

// Draws what has gathered in dynVerts_ as one batch and empties it for the next. The dynamic
// program must already be in use with its camera and fog uniforms set; only blending and texture
// are chosen here.
void GLBackend::FlushDynamic(GLuint texture, bool additive, RenderStats& stats) {
  if (dynVerts_.empty()) return;
  glBindVertexArray(dynVao_);
  boundVao_ = dynVao_;
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
  // Doubles until the batch fits: 5000 vertices take the capacity from 4096 to 8192. New storage
  // drops the old contents, which is fine because the whole batch is written next.
  if (dynVerts_.size() > dynCapacity_) {
    while (dynCapacity_ < dynVerts_.size()) dynCapacity_ *= 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dynCapacity_ * sizeof(DynVertex)), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(dynVerts_.size() * sizeof(DynVertex)), dynVerts_.data());
  glUniform1i(dyn_.additive, additive ? 1 : 0);
  if (additive) glBlendFunc(GL_ONE, GL_ONE);
  else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(dynVerts_.size()));
  ++stats.drawCalls;
  if (bool& drawn = dynDrawn_[direct_ ? 1 : 0][additive ? 1 : 0]; !drawn) {
    drawn = true;
    ++stats.coldDraws;
  }
  stats.triangles += static_cast<std::int64_t>(dynVerts_.size() / 3);
  dynVerts_.clear();
}

// Builds world-space quads on the CPU for trails, then projectors, then particles, and flushes
// after each object, because texture and blending may change from one to the next. It returns
// before touching any GL state when there is nothing of the three kinds.
void GLBackend::DrawDynamic(const Camera& cam, const Matrix4x4& viewProj, RenderStats& stats) {
  const auto& trails = TrailRenderer::allTrails();
  const auto& systems = ParticleSystem::allSystems();
  const auto& projectors = Projector::allProjectors();
  if (trails.empty() && systems.empty() && projectors.empty()) return;
  glUseProgram(dyn_.id);
  SetMat4(dyn_.viewProj, viewProj);
  SetVec3(dyn_.camPos, cam.transform()->position());
  dyn_.fog.Set();
  glEnable(GL_BLEND);
  // These quads are tested against the scene's depth but do not write it, so overlapping ones do
  // not cut each other out.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -4.0f);  // decals and skid marks lie on surfaces

  auto quad = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color ca, Color cb) {
    // a-b on the first edge (colour ca), d-c on the second (colour cb).
    DynVertex va{a.x, a.y, a.z, 0, 0, ca.r, ca.g, ca.b, ca.a}, vb{b.x, b.y, b.z, 1, 0, ca.r, ca.g, ca.b, ca.a};
    DynVertex vc{c.x, c.y, c.z, 1, 1, cb.r, cb.g, cb.b, cb.a}, vd{d.x, d.y, d.z, 0, 1, cb.r, cb.g, cb.b, cb.a};
    // Two triangles, a-b-c and a-c-d, share the diagonal. Culling is off, so callers need not care
    // about the winding.
    dynVerts_.push_back(va);
    dynVerts_.push_back(vb);
    dynVerts_.push_back(vc);
    dynVerts_.push_back(va);
    dynVerts_.push_back(vc);
    dynVerts_.push_back(vd);
  };

  const double now = Time::timeAsDouble();
  for (const TrailRenderer* t : trails) {
    const auto& pts = t->points();
    // A segment needs two ends, so a single point draws nothing.
    if (pts.size() < 2) continue;
    const Material* m = t->sharedMaterial().get();
    Color tint = m ? m->color() : Color::white();
    const bool additive = m && m->shader() == "glow";
    const float half = t->width * 0.5f;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const auto& p0 = pts[i];
      const auto& p1 = pts[i + 1];
      // The point's age as a share of the trail's lifetime: 1.5 s old in a 3 s trail gives 0.5,
      // halfway from start to end colour. A lifetime of zero would divide by zero, so such a trail
      // keeps its start colour. The difference is taken in double before the cast, which keeps it
      // exact enough late in a long run.
      float f0 = t->time > 0 ? static_cast<float>((now - p0.time) / t->time) : 0.0f;
      float f1 = t->time > 0 ? static_cast<float>((now - p1.time) / t->time) : 0.0f;
      Color c0 = Color::Lerp(t->startColor, t->endColor, f0) * tint;
      Color c1 = Color::Lerp(t->startColor, t->endColor, f1) * tint;
      quad(p0.position - p0.across * half, p0.position + p0.across * half, p1.position + p1.across * half,
           p1.position - p1.across * half, c0, c1);
    }
    FlushDynamic(TextureFor(m ? m->mainTexture() : nullptr), additive, stats);
  }

  for (const Projector* p : projectors) {
    const Material* m = p->material.get();
    const Transform* tr = p->transform();
    // A projector is drawn as a flat square with sides of p->size, centred p->distance ahead along
    // its forward axis. It is always additive and uses the round glow when it has no texture.
    Vector3 c = tr->position() + tr->forward() * p->distance;
    Vector3 r = tr->right() * (p->size * 0.5f), u = tr->up() * (p->size * 0.5f);
    Color col = m ? m->color() : Color::white();
    if (m && m->HasProperty("_Intensity")) col = col * m->GetFloat("_Intensity");
    quad(c - r - u, c + r - u, c + r + u, c - r + u, col, col);
    const Texture* tex = m && m->mainTexture() ? m->mainTexture() : glowTexture_.get();
    FlushDynamic(TextureFor(tex), true, stats);
  }
  // Particles float free of surfaces, so the pull towards the camera ends before them.
  glDisable(GL_POLYGON_OFFSET_FILL);

  const Transform* ct = cam.transform();
  // Particle quads are spanned by the camera's own axes, so they face it. One pair serves every
  // particle of the pass.
  const Vector3 right = ct->right(), up = ct->up();
  for (const ParticleSystem* s : systems) {
    if (s->particleCount() == 0) continue;
    for (const auto& p : s->particles()) {
      Vector3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
      Color col = s->ColorAt(p);
      quad(p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u, col, col);
    }
    const Material* m = s->material.get();
    const Texture* tex = m && m->mainTexture() ? m->mainTexture() : glowTexture_.get();
    // A system without a material is drawn additively with the glow texture.
    FlushDynamic(TextureFor(tex), !m || m->shader() == "glow", stats);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Draws one camera in a fixed order: plan shadows and lamps, sort the items, fill the instance
// buffer, mend the shadow map, then draw opaque items, sky, dynamic geometry and transparent
// items. Each planning step feeds later ones through members, so their order matters.
void GLBackend::DrawCamera(const Camera& cam, const DrawList& list, RenderStats& stats) {
  const Transform* ct = cam.transform();
  const Vector3 camPos = ct->position();
  const Matrix4x4 view = GlView(camPos, ct->rotation());
  const Matrix4x4 proj = Perspective(cam.fieldOfView, cam.aspect(), cam.nearClipPlane, cam.farClipPlane);
  const Matrix4x4 viewProj = proj * view;
  const Sun sun = FindSun();
  frameSun_ = sun;
  // Makes each material's texture pass through TextureFor again in this pass, so a texture changed
  // since the last one is uploaded and its lastUsed stamp renewed.
  boundMaterial_ = nullptr;

  FindFloor(list);
  const bool shadows = PlanShadows(list, sun, cam);
  // The map may still hold exactly this box and these casters (nothing moved since it was
  // drawn, and no other camera drew its own since), or need mending only where casters moved.
  const ShadowUpdate update = shadows ? DiffShadowCasters() : ShadowUpdate::None;
  const bool redrawShadows = update != ShadowUpdate::None;
  // OrderOpaque already reads this to choose between shadowed and plain variants, so it cannot
  // wait until the map is drawn.
  shadowValid_ = shadows;  // as it will be once the pass below has run
  PickLamps(cam);
  OrderOpaque(list);
  // Comes after OrderOpaque, whose order it copies, and before ShadowPass, whose casters take
  // their poses from this buffer.
  FillInstances(list, redrawShadows);
  if (redrawShadows) ShadowPass(update == ShadowUpdate::Partial, stats);

  // The camera's part of the frame.
  const int vx = static_cast<int>(std::lround(cam.rect.x * sceneW_)), vy = static_cast<int>(std::lround(cam.rect.y * sceneH_));
  // The camera's rectangle is in fractions of the scene: x 0.5 and width 0.5 of a 1280-pixel scene
  // give pixels 640 to 1279. A sliver that rounds to zero still gets one pixel.
  const int vw = std::max(1, static_cast<int>(std::lround(cam.rect.z * sceneW_)));
  const int vh = std::max(1, static_cast<int>(std::lround(cam.rect.w * sceneH_)));
  glBindFramebuffer(GL_FRAMEBUFFER, direct_ ? 0 : sceneFbo_.id());
  glViewport(vx, vy, vw, vh);
  // Clearing ignores the viewport but obeys the scissor box. Without it, a camera covering part of
  // the frame would wipe what the others drew.
  glScissor(vx, vy, vw, vh);
  glEnable(GL_SCISSOR_TEST);
  // A depth clear does nothing while depth writes are masked, so they are switched on before it.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  switch (cam.clearFlags) {
    case CameraClearFlags::SolidColor: {
      Color c = cam.backgroundColor;
      glClearColor(c.r, c.g, c.b, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    }
    // Colour needs no clearing here, since DrawSky fills every pixel that the opaque items leave
    // at the far plane.
    case CameraClearFlags::Skybox: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClearFlags::Nothing: break;
  }
  ++stats.drawCalls;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // clockwise seen from outside in the engine's frame, as on screen

  // The mesh programs take the pass's uniforms when first bound in it.
  ++pass_;
  // UseMeshProgram reads these when it first meets a program in this pass, so they must be set
  // before DrawItems runs.
  passViewProj_ = viewProj;
  passCamPos_ = camPos;
  // Mesh variants and the warm-up table both have four fog slots, so the mode is held to 0 to 3.
  // Slot 0 also stands for fog switched off.
  passFog_ = RenderSettings::fog ? std::clamp(static_cast<int>(RenderSettings::fogMode), 0, 3) : 0;
  program_ = nullptr;
  // The shadow map stays on unit 1 for the whole pass. Unit 0 is made active again because
  // material textures and uploads go there.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_.id());
  glActiveTexture(GL_TEXTURE0);

  // Not in the window's own buffer: llvmpipe's counts there came out three times the pixels
  // drawn (the off-screen targets, where every benchmark draws, count exactly).
  const bool counting = countPixels_ && !direct_;
  if (counting) {
    // The pool grows to the largest number of passes a frame has had. CollectPixelCounts sets the
    // used count back to 0 each frame, so the queries are reused.
    if (pixelQueriesUsed_ == pixelQueries_.size()) {
      pixelQueries_.push_back(0);
      glGenQueries(1, &pixelQueries_.back());
    }
    glBeginQuery(glapi::kSamplesPassedQuery, pixelQueries_[pixelQueriesUsed_++]);
  }
  DrawItems(opaqueItems_, casterInstances_, false, stats);
  // Comes after the opaque items, which spare it covered pixels, and before anything blended,
  // which needs the sky behind it.
  if (cam.clearFlags == CameraClearFlags::Skybox) DrawSky(cam, viewProj, sun);

  DrawDynamic(cam, viewProj, stats);

  if (!list.transparent.empty()) {
    program_ = nullptr;  // the dynamic geometry had its own program
    boundMaterial_ = nullptr;
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    // Transparent poses follow the casters and the opaque items. The size of list.opaque serves as
    // the offset because OrderOpaque reorders items without dropping any.
    DrawItems(list.transparent, casterInstances_ + list.opaque.size(), true, stats);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  // Ends before the warm-up draws, so the count covers only this camera's own opaque, sky, dynamic
  // and transparent draws.
  if (counting) glEndQuery(glapi::kSamplesPassedQuery);
  // After the pass's own draws, which have compiled what it needed.
  WarmUp(list, stats);
  WarmDynamic(stats);
  glDisable(GL_SCISSOR_TEST);
  drewCamera_ = true;
  // The main camera's effects apply to the composed image; without a main camera, the last
  // camera drawn (the one on top) decides.
  if (!effectCamera_ || cam.CompareTag("MainCamera")) effectCamera_ = cam.handle();
}


}  // namespace qm::glb
