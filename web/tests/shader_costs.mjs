// What each part of the lit mesh shader costs a fragment in the browser's rasteriser
// (scripts/web shader-costs): the shader as the game builds it (src/platform/render/gl_shaders.h,
// GLSL ES), each variant drawn over a whole 640x360 target in headless Chromium's SwiftShader,
// timed to the end of its drawing (a one-pixel read-back), best of five batches of 20 screens.
// The figures are milliseconds a screen; differences between rows are what a feature costs.
//   node shader_costs.mjs PROJECT_DIR
import fs from 'node:fs';
import path from 'node:path';
import { launch, newProfile } from './lib.mjs';

const root = path.resolve(process.argv[2] || '.');
const header = fs.readFileSync(path.join(root, 'src/platform/render/gl_shaders.h'), 'utf8');
const FS = header.match(/kMeshFS = R"\(([\s\S]*?)\)";/)[1];
const ctx = await launch(newProfile('probe'), { touch: false });
const page = ctx.pages()[0] || (await ctx.newPage());
await page.setContent('<canvas id=c width=640 height=360></canvas>');
const variants = [];
// MODE 1 unlit, 0 lit; LAMPS; SHADOW; TEXTURED; FOG 3 (exponential squared)
for (const [mode, lamps, shadow, tex, fog] of [[1, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 1, 0, 0], [0, 0, 0, 1, 0], [0, 0, 0, 0, 3],
                                               [0, 1, 0, 0, 0], [0, 2, 0, 0, 0], [0, 8, 0, 0, 0], [0, 2, 1, 1, 3], [0, 8, 1, 1, 3]])
  variants.push({ mode, lamps, shadow, tex, fog });
const r = await page.evaluate(({ FS, variants }) => {
  const gl = document.getElementById('c').getContext('webgl2', { antialias: false });
  const sh = (t, s) => { const x = gl.createShader(t); gl.shaderSource(x, s); gl.compileShader(x); if (!gl.getShaderParameter(x, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(x)); return x; };
  const VS = '#version 300 es\nprecision highp float;\nout vec4 vWorldU; out vec4 vNormalV;\nvoid main(){vec2 p=vec2((gl_VertexID<<1)&2,gl_VertexID&2);gl_Position=vec4(p*2.0-1.0,0.5,1);vWorldU=vec4(p.x*40.0-20.0,0.0,p.y*40.0,p.x);vNormalV=vec4(0.1*p.x,1.0,0.1*p.y,p.y);}';
  const st = gl.createTexture(); gl.activeTexture(gl.TEXTURE1); gl.bindTexture(gl.TEXTURE_2D, st);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.DEPTH_COMPONENT16, 2048, 2048, 0, gl.DEPTH_COMPONENT, gl.UNSIGNED_SHORT, null);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR); gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_COMPARE_MODE, gl.COMPARE_REF_TO_TEXTURE); gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_COMPARE_FUNC, gl.LEQUAL);
  const tt = gl.createTexture(); gl.activeTexture(gl.TEXTURE0); gl.bindTexture(gl.TEXTURE_2D, tt);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, 256, 256, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(256*256*4).fill(200));
  gl.generateMipmap(gl.TEXTURE_2D); gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_LINEAR);
  const px = new Uint8Array(4);
  const out = [];
  for (const v of variants) {
    let pre = '#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\nprecision highp sampler2DShadow;\n#define MODE ' + v.mode + '\n#define FOG ' + v.fog + '\n#define LAMPS ' + v.lamps + '\n';
    if (v.shadow) pre += '#define SHADOW\n'; if (v.tex) pre += '#define TEXTURED\n';
    const p = gl.createProgram(); gl.attachShader(p, sh(gl.VERTEX_SHADER, VS)); gl.attachShader(p, sh(gl.FRAGMENT_SHADER, pre + FS)); gl.linkProgram(p);
    if (!gl.getProgramParameter(p, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(p));
    gl.useProgram(p);
    const U = (n) => gl.getUniformLocation(p, n);
    gl.uniform4f(U('uColor'), 1, 1, 1, 1); gl.uniform1f(U('uGloss'), 0.5); gl.uniform3f(U('uSunDir'), 0.3, 0.8, 0.5); gl.uniform3f(U('uSunColor'), 1, 1, 1);
    gl.uniform3f(U('uAmbient'), 0.3, 0.3, 0.3); gl.uniform3f(U('uCamPos'), 0, 5, -10); gl.uniform4f(U('uFogParams'), 3, 0.01, 0, 300);
    gl.uniform1i(U('uTex'), 0); gl.uniform1i(U('uShadowMap'), 1); gl.uniform1f(U('uShadowTexel'), 1 / 2048);
    gl.uniformMatrix4fv(U('uShadowMat'), false, [0.02,0,0,0, 0,0.02,0,0, 0,0,0.02,0, 0.5,0.5,0.5,1]);
    if (v.lamps) {
      const pos = [], col = [], dir = [];
      for (let i = 0; i < v.lamps; ++i) { pos.push(i * 3 - 10, 1, i * 4, 15); col.push(1, 0.9, 0.8, (i & 1) ? -2 : 0.8); dir.push(0, -0.5, 0.8, 0.9); }
      gl.uniform4fv(U('uLightPos'), pos); gl.uniform4fv(U('uLightColor'), col); gl.uniform4fv(U('uLightDir'), dir);
    }
    const run = (n) => { const t0 = performance.now(); for (let i = 0; i < n; ++i) gl.drawArrays(gl.TRIANGLES, 0, 3); gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px); return performance.now() - t0; };
    run(5);
    const t = Math.min(run(20), run(20), run(20), run(20), run(20)) / 20;
    out.push([JSON.stringify(v), t]);
  }
  return out;
}, { FS, variants });
console.log('mode   lamps shadow textured fog   ms a 640x360 screen');
for (const [k, t] of r) {
  const v = JSON.parse(k);
  console.log(`${v.mode ? 'unlit' : 'lit  '}  ${String(v.lamps).padStart(5)} ${String(v.shadow).padStart(6)} ${String(v.tex).padStart(8)} ` +
              `${String(v.fog).padStart(3)}   ${t.toFixed(2).padStart(6)}`);
}
await ctx.close();
