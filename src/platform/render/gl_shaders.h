#pragma once
// GLSL 3.30 sources of the OpenGL backend (internal to the render module).
//
// Everything is lit and fogged in world space, in the engine's frame; only the view matrix
// carries the z flip into OpenGL's clip space.

namespace qm::gl {

inline constexpr const char* kMeshVS = R"(#version 330 core
layout(location = 0) in vec4 aPosU;     // position, u
layout(location = 1) in vec4 aNormalV;  // normal, v
// Per instance: the rows of the affine pose (renderers of one mesh and material are drawn in
// one instanced call). Three vec4s instead of a mat4 and a mat3: llvmpipe fetches and converts
// every attribute slot for every vertex of every instance, so each slot dropped is vertex work
// saved.
layout(location = 3) in vec4 aRow0;
layout(location = 4) in vec4 aRow1;
layout(location = 5) in vec4 aRow2;
uniform mat4 uViewProj;
uniform vec4 uUVST;
// Few varyings: the triangle set-up interpolates each vec4 slot, so the texture coordinate rides
// in the spare w of the other two, and the shadow-map position is found per fragment.
out vec4 vWorldU;   // world position, u
out vec4 vNormalV;  // world normal (unnormalised), v
void main() {
  vec4 p = vec4(aPosU.xyz, 1.0);
  vec3 w = vec3(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p));
  // The inverse transpose of the pose's 3x3 up to a positive factor (the fragment shader
  // normalises): the cofactor columns, turned by the sign of the determinant.
  vec3 c0 = vec3(aRow0.x, aRow1.x, aRow2.x);
  vec3 c1 = vec3(aRow0.y, aRow1.y, aRow2.y);
  vec3 c2 = vec3(aRow0.z, aRow1.z, aRow2.z);
  vec3 k0 = cross(c1, c2);
  vec3 n = aNormalV.x * k0 + aNormalV.y * cross(c2, c0) + aNormalV.z * cross(c0, c1);
  if (dot(c0, k0) < 0.0) n = -n;
  vec2 uv = vec2(aPosU.w, aNormalV.w) * uUVST.xy + uUVST.zw;
  vWorldU = vec4(w, uv.x);
  vNormalV = vec4(n, uv.y);
  gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// Shared by the fragment shaders: fog by distance from the camera.
#define QM_GL_FOG                                                             \
  "uniform vec4 uFogColor;\n"                                                 \
  "uniform vec4 uFogParams; // mode (0 off, 1 linear, 2 exp, 3 exp2), density, start, end\n" \
  "float FogFactor(float d) {\n"                                              \
  "  int mode = int(uFogParams.x + 0.5);\n"                                   \
  "  if (mode == 0) return 1.0;\n"                                            \
  "  if (mode == 1) return clamp((uFogParams.w - d) / max(uFogParams.w - uFogParams.z, 1e-3), 0.0, 1.0);\n" \
  "  if (mode == 2) return exp(-uFogParams.y * d);\n"                         \
  "  float e = uFogParams.y * d;\n"                                           \
  "  return exp(-e * e);\n"                                                   \
  "}\n"

// The lit mesh shader is built in variants (see MeshVariant): a software rasteriser runs both
// sides of every branch and every step of a loop some lane needs, so what a draw does not need
// (lighting for unlit and glow materials, the shadow map for non-receivers, lamps out of reach,
// a white texture, fog when it is off) is left out of its program instead of switched off by a
// uniform. The prefix defines MODE (0 lit, 1 unlit, 2 additive glow), FOG (0 off, 1 linear,
// 2 exp, 3 exp2), LAMPS (how many lamps reach the draw, 0 to 8), and SHADOW and TEXTURED when
// they apply. A fixed lamp count lets the loop unroll into plain uniform reads (an indexed read
// in a loop becomes a per-lane gather).
inline constexpr const char* kMeshFS = R"(
in vec4 vWorldU;
in vec4 vNormalV;
out vec4 oColor;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform float uGloss;
uniform sampler2D uTex;
uniform vec3 uCamPos;
uniform vec3 uAmbient;
uniform vec3 uSunDir;    // towards the sun
uniform vec3 uSunColor;  // colour × intensity
uniform vec4 uFogColor;
uniform vec4 uFogParams;  // mode, density, start, end
float FogFactor(float d) {
#if FOG == 1
  return clamp((uFogParams.w - d) / max(uFogParams.w - uFogParams.z, 1e-3), 0.0, 1.0);
#elif FOG == 2
  return exp(-uFogParams.y * d);
#elif FOG == 3
  float e = uFogParams.y * d;
  return exp(-e * e);
#else
  return 1.0;
#endif
}
#ifdef SHADOW
uniform mat4 uShadowMat;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
float Shadow(vec3 world, float ndl) {
  vec4 sp = uShadowMat * vec4(world, 1.0);
  vec3 p = sp.xyz / sp.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0015 + 0.003 * (1.0 - ndl);
  // Two compare taps half a texel off either way: each is already a 2x2 filtered compare, so
  // the pair covers a 3x3 footprint along the diagonal and keeps a soft edge. On a software
  // rasteriser every tap is four depth compares a fragment; four taps cost as much as the rest
  // of the lighting.
  float z = p.z - bias;
  float s = texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, z));
  s += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * uShadowTexel, z));
  return s * 0.5;
}
#endif
#if LAMPS > 0
uniform vec4 uLightPos[LAMPS];    // position, range
uniform vec4 uLightColor[LAMPS];  // colour × intensity, cos of the outer cone (-2 for a point lamp)
uniform vec4 uLightDir[LAMPS];    // spot direction, cos of the inner cone
#ifdef GL_ES
// SwiftShader, the browser's software rasteriser, keeps the loop over the lamps below as a
// loop and reads the arrays at a variable index, a gather for each lane: a lamp cost a
// fragment twice what it costs written out with constant indices. So in the browser each lamp
// is written out; the body is the loop's, line for line (a desktop compiler unrolls the loop
// itself).
#define QM_LAMP(I)                                                                    \
  {                                                                                   \
    vec3 d = uLightPos[I].xyz - vWorld;                                               \
    float len = length(d);                                                            \
    vec3 l = d / max(len, 1e-4);                                                      \
    float att = clamp(1.0 - len / uLightPos[I].w, 0.0, 1.0);                          \
    att *= att;                                                                       \
    float lndl = max(dot(n, l), 0.0);                                                 \
    if (uLightColor[I].w > -1.5) {                                                    \
      att *= smoothstep(uLightColor[I].w, uLightDir[I].w, dot(-l, uLightDir[I].xyz)); \
      lndl = sqrt(lndl);                                                              \
    }                                                                                 \
    light += uLightColor[I].rgb * lndl * att;                                         \
  }
#endif
#endif
void main() {
  vec3 vWorld = vWorldU.xyz;
#ifdef TEXTURED
  vec4 base = uColor * texture(uTex, vec2(vWorldU.w, vNormalV.w));
#else
  vec4 base = uColor;
#endif
#if FOG != 0
  float fog = FogFactor(length(vWorld - uCamPos));
#else
  float fog = 1.0;
#endif
#if MODE == 2
  oColor = vec4(base.rgb * base.a * fog, base.a);
#else
#if MODE == 0
  vec3 n = normalize(vNormalV.xyz);
  if (!gl_FrontFacing) n = -n;
  vec3 v = normalize(uCamPos - vWorld);
  float ndl = max(dot(n, uSunDir), 0.0);
#ifdef SHADOW
  float sh = ndl > 0.0 ? Shadow(vWorld, ndl) : 1.0;
#else
  float sh = 1.0;
#endif
  vec3 h = normalize(uSunDir + v);
  float spec = pow(max(dot(n, h), 0.0), mix(8.0, 96.0, uGloss)) * uGloss * ndl * sh;
  vec3 light = uAmbient * (0.75 + 0.25 * n.y) + uSunColor * ndl * sh;
  vec3 specular = uSunColor * spec;
#if LAMPS > 0 && defined(GL_ES)
  QM_LAMP(0)
#if LAMPS > 1
  QM_LAMP(1)
#endif
#if LAMPS > 2
  QM_LAMP(2)
#endif
#if LAMPS > 3
  QM_LAMP(3)
#endif
#if LAMPS > 4
  QM_LAMP(4)
#endif
#if LAMPS > 5
  QM_LAMP(5)
#endif
#if LAMPS > 6
  QM_LAMP(6)
#endif
#if LAMPS > 7
  QM_LAMP(7)
#endif
#elif LAMPS > 0
  for (int i = 0; i < LAMPS; ++i) {
    vec3 d = uLightPos[i].xyz - vWorld;
    float len = length(d);
    vec3 l = d / max(len, 1e-4);
    float att = clamp(1.0 - len / uLightPos[i].w, 0.0, 1.0);
    att *= att;
    float lndl = max(dot(n, l), 0.0);
    // A spot lamp (a headlight) lights the road at a grazing angle, where a real beam is
    // aimed brightest: the square root of the cosine stands in for that aim.
    if (uLightColor[i].w > -1.5) {
      att *= smoothstep(uLightColor[i].w, uLightDir[i].w, dot(-l, uLightDir[i].xyz));
      lndl = sqrt(lndl);
    }
    light += uLightColor[i].rgb * lndl * att;
  }
#endif
  vec3 col = base.rgb * light + specular + uEmission;
#else
  vec3 col = base.rgb + uEmission;
#endif
  oColor = vec4(mix(uFogColor.rgb, col, fog), base.a);
#endif
}
)";

inline constexpr const char* kShadowVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aRow0;  // rows of the affine pose
layout(location = 4) in vec4 aRow1;
layout(location = 5) in vec4 aRow2;
uniform mat4 uViewProj;
void main() {
  vec4 p = vec4(aPos, 1.0);  // the xyz of the (position, u) slot
  gl_Position = uViewProj * vec4(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p), 1.0);
}
)";
inline constexpr const char* kShadowFS = R"(#version 330 core
void main() {}
)";

// Trails, particles and decals: world-space vertices with colour, built on the CPU each frame.
inline constexpr const char* kDynVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec2 vUV;
out vec4 vColor;
void main() {
  vWorld = aPos;
  vUV = aUV;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";
inline constexpr const char* kDynFS = "#version 330 core\n" QM_GL_FOG R"(
in vec3 vWorld;
in vec2 vUV;
in vec4 vColor;
out vec4 oColor;
uniform sampler2D uTex;
uniform vec3 uCamPos;
uniform int uAdditive;
void main() {
  vec4 c = vColor * texture(uTex, vUV);
  float fog = FogFactor(length(vWorld - uCamPos));
  if (uAdditive == 1) oColor = vec4(c.rgb * c.a * fog, c.a);
  else oColor = vec4(mix(uFogColor.rgb, c.rgb, fog), c.a);
}
)";

// One triangle over the whole viewport; vNdc runs -1..1.
inline constexpr const char* kFullscreenVS = R"(#version 330 core
out vec2 vNdc;
out vec2 vUV;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  vUV = p * 0.5 + 0.5;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The sky: the view ray is found per vertex (it interpolates linearly), and the gradient uses
// square roots and repeated squaring instead of pow(), which is costly on a software rasteriser.
inline constexpr const char* kSkyVS = R"(#version 330 core
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
out vec3 vRay;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
  vRay = far.xyz / far.w - uCamPos;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFS = "#version 330 core\n" QM_GL_FOG R"(
in vec3 vRay;
out vec4 oColor;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunSize;  // cos of the disc's angular radius
void main() {
  vec3 dir = normalize(vRay);
  float t = dir.y;
  vec3 col = t > 0.0 ? mix(uHorizon, uTop, sqrt(t)) : mix(uHorizon, uGround, sqrt(min(-t * 4.0, 1.0)));
  float s = max(dot(dir, uSunDir), 0.0);
  float halo = s * s;
  halo *= halo;
  halo *= halo;
  halo *= halo;
  halo *= halo;
  halo *= halo;  // s^64
  col += uSunColor * (smoothstep(uSunSize - 0.0004, uSunSize, s) + 0.25 * halo);
  if (uFogParams.x > 0.5) col = mix(uFogColor.rgb, col, clamp(abs(t) * 3.0, 0.0, 1.0));
  oColor = vec4(col, 1.0);
}
)";

// Bright pass (bloom and sun-shaft source).
inline constexpr const char* kBrightFS = R"(#version 330 core
in vec2 vUV;
out vec4 oColor;
uniform sampler2D uTex;
uniform float uThreshold;
void main() {
  vec3 c = texture(uTex, vUV).rgb;
  float l = max(c.r, max(c.g, c.b));
  oColor = vec4(c * smoothstep(uThreshold, uThreshold + 0.1, l), 1.0);
}
)";

inline constexpr const char* kBlurFS = R"(#version 330 core
in vec2 vUV;
out vec4 oColor;
uniform sampler2D uTex;
uniform vec2 uStep;
void main() {
  vec3 c = texture(uTex, vUV).rgb * 0.227;
  c += texture(uTex, vUV + uStep * 1.385).rgb * 0.316;
  c += texture(uTex, vUV - uStep * 1.385).rgb * 0.316;
  c += texture(uTex, vUV + uStep * 3.231).rgb * 0.070;
  c += texture(uTex, vUV - uStep * 3.231).rgb * 0.070;
  oColor = vec4(c, 1.0);
}
)";

// Sun shafts at a quarter of the frame: the bright parts near the sun smeared along the rays
// from the sun's place on screen.
inline constexpr const char* kShaftsFS = R"(#version 330 core
in vec2 vUV;
out vec4 oColor;
uniform sampler2D uTex;
uniform vec2 uSunUV;
void main() {
  vec2 stepUV = (uSunUV - vUV) / 24.0;
  vec2 p = vUV;
  float decay = 1.0;
  vec3 acc = vec3(0.0);
  for (int i = 0; i < 24; ++i) {
    p += stepUV;
    // Only light near the sun casts shafts (not the whole bright sky).
    float near = clamp(1.0 - length(p - uSunUV) * 8.0, 0.0, 1.0);
    acc += texture(uTex, p).rgb * decay * near * near;
    decay *= 0.93;
  }
  oColor = vec4(acc / 24.0, 1.0);
}
)";

// The composite pass is built in variants (BLOOM, SHAFTS, GRADE defined or not): a software
// rasteriser runs both sides of a branch, so an effect that is off must cost nothing.
inline constexpr const char* kCompositeFS = R"(
in vec2 vUV;
out vec4 oColor;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform sampler2D uShafts;
uniform float uBloomIntensity;
uniform vec3 uShaftColor;  // colour × intensity × visibility
uniform float uExposure;
uniform float uContrast;
uniform float uSaturation;
uniform vec3 uTint;
void main() {
  vec3 c = texture(uScene, vUV).rgb;
#ifdef BLOOM
  c += texture(uBloom, vUV).rgb * uBloomIntensity;
#endif
#ifdef SHAFTS
  c += texture(uShafts, vUV).rgb * uShaftColor;
#endif
#ifdef GRADE
  c *= exp2(uExposure) * uTint;
  float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
  c = mix(vec3(l), c, uSaturation);
  c = (c - 0.5) * uContrast + 0.5;
#endif
  oColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

#undef QM_GL_FOG

}  // namespace qm::gl
