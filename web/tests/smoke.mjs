import { serve, launch, newProfile, watchConsole } from './lib.mjs';
const server = await serve(process.argv[2]);
const ctx = await launch(newProfile('smoke'));
const page = ctx.pages()[0] || await ctx.newPage();
const con = watchConsole(page, true);
await page.goto(server.url + (process.argv[3] || ''));
try { await con.waitFor(new RegExp(process.argv[4] || "scene 'Garage' activated"), 60); } catch (e) { console.log(e.message); }
await page.screenshot({ path: '/tmp/smoke.png' });
await ctx.close(); server.close();
