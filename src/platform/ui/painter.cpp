#include "platform/ui/painter.h"

#include "platform/render/gl_api.h"
#include <imgui.h>
#include <imgui_impl_opengl3.h>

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

bool g_trueType = false;

// One atlas for every context of the process: building it costs milliseconds, so tests that
// make many worlds pay once.
ImFontAtlas* SharedAtlas() {
  static ImFontAtlas* atlas = [] {
    auto* a = IM_NEW(ImFontAtlas)();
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
    return a;
  }();
  return atlas;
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
  g_current = this;
}

bool Painter::AttachGL() {
  if (impl_->gl) return true;
  if (impl_->glFailed) return false;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(impl_->ctx);
  impl_->gl = ImGui_ImplOpenGL3_Init(glapi::GuiShaderVersion());
  if (impl_->gl) ImGui_ImplOpenGL3_NewFrame();  // builds the font texture now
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
  const ImVec2 white = SharedAtlas()->TexUvWhitePixel;
  const float h = static_cast<float>(screenH_);
  if (sprite) dl->PushTextureID(const_cast<Sprite*>(sprite));
  dl->PrimReserve(static_cast<int>(mesh.indices.size()), static_cast<int>(mesh.vertices.size()));
  const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  for (std::uint16_t i : mesh.indices) dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
  for (const UiVertex& v : mesh.vertices) {
    const Vector2 p = toScreen.Apply(v.pos);
    // ImGui's origin is the top left; its texture v runs as ours (bottom row first) because
    // the sprite is uploaded bottom row first.
    dl->PrimWriteVtx(ImVec2(p.x, h - p.y), sprite ? ImVec2(v.uv.x, v.uv.y) : white, col);
  }
  if (sprite) dl->PopTextureID();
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
