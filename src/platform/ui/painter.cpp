#include "platform/ui/painter.h"

#include "platform/render/gl_api.h"
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unordered_map>

#include "platform/core/log.h"

namespace qm::ui_detail {

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The atlas holds two sizes; text is drawn from the smallest one at least as large (or the
// largest), scaled, so small labels and big titles both stay sharp.
constexpr float kSmallPixels = 26.0f;
constexpr float kLargePixels = 64.0f;

// Sprites are drawn from the font atlas too, from an area reserved in it when it is built, so
// the whole interface is one texture and a list draws in one call. Larger sprites, and any once
// the area is full, keep textures of their own (a draw call each). Each sprite sits inside an
// extruded edge of its own border pixels: filtering at its edge then reads what a texture of
// its own would clamp to.
constexpr int kSpriteAreaWidth = 1040, kSpriteAreaHeight = 390;  // pixels: 8 × 3 sprites of 128
constexpr int kSpriteMaxSide = 256;                               // pixels
constexpr int kSpriteEdge = 1;                                    // pixels

// A place in the area: its corner (edge included) and size.
struct SpriteCell {
  int x = 0, y = 0, width = 0, height = 0;
};

struct SpriteSlot {
  int x = 0, y = 0, width = 0, height = 0;  // the sprite's own pixels in the atlas (edge outside)
  SpriteCell cell;
  std::uint32_t version = 0;
  std::uint64_t written = 0;   // the area's revision when its pixels were last copied
  std::uint64_t lastUsed = 0;  // the painters' frame count when it was last drawn
};

// Shelves filled left to right, bottom to top. Each scene load makes new sprites (new ids), so
// the cells of sprites not drawn for a while are given back and taken by later ones of a size
// that fits.
struct SpriteArea {
  static constexpr std::uint64_t kUnusedFrames = 300;
  bool ok = false;
  int x0 = 0, y0 = 0;
  int shelfX = 0, shelfY = 0, shelfHeight = 0;
  std::uint64_t revision = 0;
  std::uint64_t frames = 0;  // frames begun by any painter
  std::unordered_map<std::uint64_t, SpriteSlot> slots;
  std::vector<SpriteCell> free;

  void GiveBackUnused() {
    for (auto it = slots.begin(); it != slots.end();) {
      if (frames - it->second.lastUsed > kUnusedFrames) {
        free.push_back(it->second.cell);
        it = slots.erase(it);
      } else {
        ++it;
      }
    }
  }
};

SpriteArea g_spriteArea;
bool g_trueType = false;

// One atlas for every context of the process: building it costs milliseconds, so tests that
// make many worlds pay once.
ImFontAtlas* SharedAtlas() {
  static ImFontAtlas* atlas = [] {
    auto* a = IM_NEW(ImFontAtlas)();
    // Wide enough that the sprite area fits beside the glyphs of both sizes (2048 x 1024: the
    // glyphs alone fill 1024 x 1024).
    a->TexDesiredWidth = 2048;
    const int spriteRect = a->AddCustomRectRegular(kSpriteAreaWidth, kSpriteAreaHeight);
    struct stat st {};
    ImFont* font = nullptr;
    if (::stat(kFontFile, &st) == 0) font = a->AddFontFromFileTTF(kFontFile, kSmallPixels);
    if (font) {
      g_trueType = true;
      a->AddFontFromFileTTF(kFontFile, kLargePixels);
    } else {
      Log::Warning(std::string("interface font ") + kFontFile + " not found: using the built-in bitmap font");
      ImFontConfig cfg;
      cfg.SizePixels = kSmallPixels;
      a->AddFontDefault(&cfg);
    }
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    a->GetTexDataAsRGBA32(&pixels, &w, &h);
    if (const ImFontAtlasCustomRect* r = a->GetCustomRectByIndex(spriteRect); r->IsPacked()) {
      g_spriteArea.ok = true;
      g_spriteArea.x0 = r->X;
      g_spriteArea.y0 = r->Y;
    }
    return a;
  }();
  return atlas;
}

void CopyIntoAtlas(const Sprite& s, const SpriteSlot& slot) {
  ImFontAtlas* a = SharedAtlas();
  const int w = slot.width, h = slot.height;
  const std::uint8_t* src = s.pixels().data();
  // Sprite rows run bottom to top and atlas rows top to bottom in memory, which is GL's t
  // upwards: row r of the sprite goes to atlas row y + r, so v = 0 still samples its bottom.
  for (int r = -kSpriteEdge; r < h + kSpriteEdge; ++r) {
    const int sr = std::clamp(r, 0, h - 1);
    unsigned int* dst = a->TexPixelsRGBA32 + static_cast<std::size_t>(slot.y + r) * static_cast<std::size_t>(a->TexWidth);
    for (int c = -kSpriteEdge; c < w + kSpriteEdge; ++c) {
      const int sc = std::clamp(c, 0, w - 1);
      std::memcpy(dst + slot.x + c, src + (static_cast<std::size_t>(sr) * static_cast<std::size_t>(w) + static_cast<std::size_t>(sc)) * 4, 4);
    }
  }
}

// The sprite's place in the atlas (its pixels copied there when new or changed), or null when
// it has to be drawn from a texture of its own.
const SpriteSlot* PlaceSprite(const Sprite& s) {
  SharedAtlas();
  SpriteArea& area = g_spriteArea;
  if (!area.ok || s.width() <= 0 || s.height() <= 0) return nullptr;
  if (s.width() > kSpriteMaxSide || s.height() > kSpriteMaxSide) return nullptr;
  if (static_cast<int>(s.pixels().size()) < s.width() * s.height() * 4) return nullptr;
  const int w = s.width() + 2 * kSpriteEdge, h = s.height() + 2 * kSpriteEdge;
  auto it = area.slots.find(s.id());
  if (it != area.slots.end()) {
    SpriteSlot& slot = it->second;
    slot.lastUsed = area.frames;
    if (slot.width == s.width() && slot.height == s.height()) {
      if (slot.version != s.version()) {
        slot.version = s.version();
        slot.written = ++area.revision;
        CopyIntoAtlas(s, slot);
      }
      return &slot;
    }
    // Resized: placed again.
    area.free.push_back(slot.cell);
    area.slots.erase(it);
  }
  SpriteCell cell;
  auto fits = std::find_if(area.free.begin(), area.free.end(),
                           [&](const SpriteCell& c) { return c.width >= w && c.height >= h; });
  if (fits != area.free.end()) {
    cell = *fits;
    area.free.erase(fits);
  } else {
    if (area.shelfX + w > kSpriteAreaWidth) {
      area.shelfY += area.shelfHeight;
      area.shelfX = 0;
      area.shelfHeight = 0;
    }
    if (area.shelfY + h > kSpriteAreaHeight) return nullptr;
    cell = {area.x0 + area.shelfX, area.y0 + area.shelfY, w, h};
    area.shelfX += w;
    area.shelfHeight = std::max(area.shelfHeight, h);
  }
  SpriteSlot slot;
  slot.cell = cell;
  slot.x = cell.x + kSpriteEdge;
  slot.y = cell.y + kSpriteEdge;
  slot.width = s.width();
  slot.height = s.height();
  slot.version = s.version();
  slot.written = ++area.revision;
  slot.lastUsed = area.frames;
  CopyIntoAtlas(s, slot);
  return &(area.slots[s.id()] = slot);
}

ImFont* Font(float pixelSize) {
  ImFontAtlas* a = SharedAtlas();
  return pixelSize > kSmallPixels * 1.15f && a->Fonts.Size > 1 ? a->Fonts[1] : a->Fonts[0];
}

ImU32 ToU32(Color c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(Mathf::Clamp01(c.r), Mathf::Clamp01(c.g), Mathf::Clamp01(c.b), Mathf::Clamp01(c.a)));
}

// Splits text into drawn lines: at newlines, and at word breaks beyond wrapWidth (> 0).
template <class F>
void ForEachLine(std::string_view text, float pixelSize, float wrapWidth, F fn) {
  ImFont* font = Font(pixelSize);
  const float scale = pixelSize / font->FontSize;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (;;) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* hardEnd = nl ? nl : end;
    const char* lineEnd = hardEnd;
    const char* next = nl ? nl + 1 : end;
    bool last = nl == nullptr;
    if (wrapWidth > 0 && p < hardEnd) {
      const char* w = font->CalcWordWrapPositionA(scale, p, hardEnd, wrapWidth);
      if (w <= p) w = p + 1;  // a word wider than the line still advances
      if (w < hardEnd) {
        lineEnd = w;
        next = w;
        while (next < hardEnd && *next == ' ') ++next;
        if (next == hardEnd && nl) next = nl + 1;
        last = next == end && nl == nullptr;
      }
    }
    fn(p, lineEnd);
    if (last) break;
    p = next;
  }
}

Painter* g_current = nullptr;

}  // namespace

struct Painter::Impl {
  ImGuiContext* ctx = nullptr;
  bool gl = false;
  bool glFailed = false;
  struct Tex {
    GLuint name = 0;
    std::uint32_t version = 0;
    std::uint64_t lastUsed = 0;
  };
  std::unordered_map<std::uint64_t, Tex> textures;
  std::uint64_t frame = 0;
  // The sprite area's revision this context's copy of the atlas has.
  std::uint64_t atlasRevision = 0;
  std::vector<std::uint8_t> upload;

  // Sends the sprites placed or changed since the last frame into the atlas texture.
  void UploadSprites(GLuint atlasTexture) {
    const SpriteArea& area = g_spriteArea;
    if (area.revision == atlasRevision || atlasTexture == 0) return;
    const ImFontAtlas* a = SharedAtlas();
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (const auto& [id, slot] : area.slots) {
      if (slot.written <= atlasRevision) continue;
      const int x = slot.x - kSpriteEdge, y = slot.y - kSpriteEdge;
      const int w = slot.width + 2 * kSpriteEdge, h = slot.height + 2 * kSpriteEdge;
      upload.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
      for (int r = 0; r < h; ++r)
        std::memcpy(upload.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(w) * 4,
                    a->TexPixelsRGBA32 + static_cast<std::size_t>(y + r) * static_cast<std::size_t>(a->TexWidth) + static_cast<std::size_t>(x),
                    static_cast<std::size_t>(w) * 4);
      glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, upload.data());
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    atlasRevision = area.revision;
  }

  ImDrawList* List(Layer layer) const {
    return layer == Layer::Retained ? ImGui::GetBackgroundDrawList() : ImGui::GetForegroundDrawList();
  }

  GLuint TextureOf(const Sprite* s) {
    Tex& t = textures[s->id()];
    t.lastUsed = frame;
    if (t.name && t.version == s->version()) return t.name;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    if (!t.name) glGenTextures(1, &t.name);
    glBindTexture(GL_TEXTURE_2D, t.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Rows bottom to top, as GL's t = 0 is the first row: v = 0 samples the sprite's bottom.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s->width(), s->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, s->pixels().data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    t.version = s->version();
    return t.name;
  }

  // Textures of sprites not drawn for a while (their assets may be gone) are released.
  void PurgeUnused() {
    if (frame % 600 != 0) return;
    for (auto it = textures.begin(); it != textures.end();) {
      if (frame - it->second.lastUsed > 600) {
        glDeleteTextures(1, &it->second.name);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }
};

Painter::Painter() : impl_(std::make_unique<Impl>()) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  impl_->ctx = ImGui::CreateContext(SharedAtlas());
  ImGui::SetCurrentContext(impl_->ctx);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // Large frames split their vertex ranges the same way with or without a window.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  ImGui::SetCurrentContext(previous);
}

Painter::~Painter() {
  if (g_current == this) g_current = nullptr;
  ImGui::SetCurrentContext(impl_->ctx);
  // GL objects are left to the context's end: the window may already be gone, and no GL call
  // is safe without it. The backend's own state goes with the ImGui context.
  if (impl_->gl) {
    ImGui::GetIO().BackendRendererUserData = nullptr;
    ImGui::GetIO().BackendRendererName = nullptr;
  }
  ImGui::DestroyContext(impl_->ctx);
}

Painter* Painter::Current() { return g_current; }

bool Painter::hasTrueTypeFont() {
  SharedAtlas();
  return g_trueType;
}

void Painter::BeginFrame(int screenWidth, int screenHeight, float dt) {
  ImGui::SetCurrentContext(impl_->ctx);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(screenWidth > 0 ? screenWidth : 1), static_cast<float>(screenHeight > 0 ? screenHeight : 1));
  io.DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;
  if (impl_->gl) ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  frameOpen_ = true;
  screenH_ = screenHeight;
  stats_ = {};
  ++impl_->frame;
  if (++g_spriteArea.frames % SpriteArea::kUnusedFrames == 0) g_spriteArea.GiveBackUnused();
  g_current = this;
}

bool Painter::AttachGL() {
  if (impl_->gl) return true;
  if (impl_->glFailed) return false;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(impl_->ctx);
  impl_->gl = ImGui_ImplOpenGL3_Init(glapi::GuiShaderVersion());
  if (impl_->gl) {
    ImGui_ImplOpenGL3_NewFrame();  // builds the font texture now, with the sprites placed so far
    impl_->atlasRevision = g_spriteArea.revision;
  }
  else {
    impl_->glFailed = true;
    Log::Warning("interface: the OpenGL drawing backend did not start; the interface is not drawn");
  }
  ImGui::SetCurrentContext(previous ? previous : impl_->ctx);
  return impl_->gl;
}

bool Painter::glAttached() const { return impl_->gl; }

void Painter::EndFrame(bool draw) {
  if (!frameOpen_) return;
  ImGui::SetCurrentContext(impl_->ctx);
  ImGui::Render();
  frameOpen_ = false;
  if (g_current == this) g_current = nullptr;
  if (!draw || !impl_->gl) return;
  ImDrawData* data = ImGui::GetDrawData();
  const ImTextureID font = ImGui::GetIO().Fonts->TexID;
  impl_->UploadSprites(static_cast<GLuint>(reinterpret_cast<std::intptr_t>(font)));
  // Commands carry the sprite as their texture key; give the backend GL names instead.
  for (int l = 0; l < data->CmdListsCount; ++l)
    for (ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer) {
      if (cmd.UserCallback) continue;
      if (cmd.TextureId == nullptr || cmd.TextureId == font) cmd.TextureId = font;
      else cmd.TextureId = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(impl_->TextureOf(static_cast<const Sprite*>(cmd.TextureId))));
    }
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    stats_.vertices += list->VtxBuffer.Size;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback || cmd.ElemCount == 0) continue;
      ++stats_.drawCalls;
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset + i;
        const ImVec2 p = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + idx[0])].pos;
        const ImVec2 q = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + idx[1])].pos;
        const ImVec2 r = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + idx[2])].pos;
        stats_.coveredPixels += std::fabs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) * 0.5;
      }
    }
  }
  ImGui_ImplOpenGL3_RenderDrawData(data);
  impl_->PurgeUnused();
}

void Painter::Mesh(Layer layer, const Sprite* sprite, const UiMesh& mesh, const Affine2& toScreen, Color color) {
  if (!frameOpen_ || mesh.indices.empty()) return;
  ImGui::SetCurrentContext(impl_->ctx);
  ImDrawList* dl = impl_->List(layer);
  const ImU32 col = ToU32(color);
  ImFontAtlas* atlas = SharedAtlas();
  const ImVec2 white = atlas->TexUvWhitePixel;
  const float h = static_cast<float>(screenH_);
  const SpriteSlot* slot = sprite ? PlaceSprite(*sprite) : nullptr;
  // Sprite uv (0..1 over the sprite) to atlas uv.
  const float u0 = slot ? static_cast<float>(slot->x) * atlas->TexUvScale.x : 0.0f;
  const float v0 = slot ? static_cast<float>(slot->y) * atlas->TexUvScale.y : 0.0f;
  const float du = slot ? static_cast<float>(slot->width) * atlas->TexUvScale.x : 1.0f;
  const float dv = slot ? static_cast<float>(slot->height) * atlas->TexUvScale.y : 1.0f;
  const bool ownTexture = sprite && !slot;
  if (ownTexture) dl->PushTextureID(const_cast<Sprite*>(sprite));
  dl->PrimReserve(static_cast<int>(mesh.indices.size()), static_cast<int>(mesh.vertices.size()));
  const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  for (std::uint16_t i : mesh.indices) dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
  for (const UiVertex& v : mesh.vertices) {
    const Vector2 p = toScreen.Apply(v.pos);
    // ImGui's origin is the top left; its texture v runs as ours (bottom row first) because
    // the sprite is uploaded bottom row first.
    const ImVec2 uv = !sprite ? white : ownTexture ? ImVec2(v.uv.x, v.uv.y) : ImVec2(u0 + v.uv.x * du, v0 + v.uv.y * dv);
    dl->PrimWriteVtx(ImVec2(p.x, h - p.y), uv, col);
  }
  if (ownTexture) dl->PopTextureID();
  ++stats_.meshes;
  stats_.triangles += static_cast<int>(mesh.indices.size() / 3);
}

void Painter::FillRect(Layer layer, const Rect& r, Color color, float rounding) {
  if (!frameOpen_ || r.width <= 0 || r.height <= 0 || color.a <= 0) return;
  ImGui::SetCurrentContext(impl_->ctx);
  const float h = static_cast<float>(screenH_);
  impl_->List(layer)->AddRectFilled(ImVec2(r.x, h - r.yMax()), ImVec2(r.xMax(), h - r.y), ToU32(color), rounding);
  ++stats_.meshes;
  stats_.triangles += rounding > 0 ? 16 : 2;
}

void Painter::StrokeRect(Layer layer, const Rect& r, Color color, float thickness) {
  if (!frameOpen_ || r.width <= 0 || r.height <= 0 || color.a <= 0) return;
  ImGui::SetCurrentContext(impl_->ctx);
  const float h = static_cast<float>(screenH_);
  impl_->List(layer)->AddRect(ImVec2(r.x, h - r.yMax()), ImVec2(r.xMax(), h - r.y), ToU32(color), 0.0f, 0, thickness);
}

Vector2 Painter::Measure(std::string_view text, float pixelSize, float wrapWidth) const {
  if (text.empty() || pixelSize <= 0) return {};
  ImFont* font = Font(pixelSize);
  float width = 0;
  int lines = 0;
  ForEachLine(text, pixelSize, wrapWidth, [&](const char* b, const char* e) {
    width = Mathf::Max(width, font->CalcTextSizeA(pixelSize, FLT_MAX, 0.0f, b, e).x);
    ++lines;
  });
  return {width, static_cast<float>(lines) * pixelSize};
}

void Painter::Text(Layer layer, std::string_view text, const Rect& r, float pixelSize, Color color, TextAnchor anchor,
                   bool wrap) {
  if (!frameOpen_ || text.empty() || pixelSize <= 0 || color.a <= 0) return;
  ImGui::SetCurrentContext(impl_->ctx);
  ImFont* font = Font(pixelSize);
  ImDrawList* dl = impl_->List(layer);
  const float wrapWidth = wrap ? r.width : 0.0f;
  const Vector2 size = Measure(text, pixelSize, wrapWidth);
  const int a = static_cast<int>(anchor);
  const int row = a / 3, column = a % 3;  // row 0 upper, 1 middle, 2 lower
  const float h = static_cast<float>(screenH_);
  // Top of the text block in ImGui's top-left space.
  float top = h - r.yMax();
  if (row == 1) top = h - r.center().y - size.y * 0.5f;
  else if (row == 2) top = h - r.y - size.y;
  const ImU32 col = ToU32(color);
  int line = 0;
  ForEachLine(text, pixelSize, wrapWidth, [&](const char* b, const char* e) {
    const float w = font->CalcTextSizeA(pixelSize, FLT_MAX, 0.0f, b, e).x;
    float x = r.x;
    if (column == 1) x = r.center().x - w * 0.5f;
    else if (column == 2) x = r.xMax() - w;
    if (e > b) dl->AddText(font, pixelSize, ImVec2(x, top + static_cast<float>(line) * pixelSize), col, b, e);
    ++line;
  });
  ++stats_.texts;
}

}  // namespace qm::ui_detail
