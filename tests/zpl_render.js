// Renders a ZPL file to PNG pictures, one a label, with zpl-renderer-js (an
// independent ZPL renderer compiled to WebAssembly), for the tests to read
// back. No network: the renderer is all in its package.
//
//   node zpl_render.js PACKAGE_DIR IN.zpl OUT_PREFIX WIDTH_MM HEIGHT_MM DOTS_PER_MM
//
// writes OUT_PREFIX-0.png, OUT_PREFIX-1.png, … and prints the number of
// labels. The file is read as UTF-8, which is how the renderer takes ^CI28
// field data; the graphic data of a job is ASCII either way.
"use strict";
const fs = require("node:fs");
const path = require("node:path");

// Go's WebAssembly runtime wants the browser's crypto object, which Node
// has under another name before version 19.
if (!globalThis.crypto) globalThis.crypto = require("node:crypto").webcrypto;

async function main() {
  const [pkg, input, prefix, widthMm, heightMm, dpmm] = process.argv.slice(2);
  if (!dpmm) throw new Error("usage: zpl_render.js PACKAGE_DIR IN.zpl OUT_PREFIX WIDTH_MM HEIGHT_MM DOTS_PER_MM");
  const { ready } = require(path.resolve(pkg));
  const { api } = await ready;
  const zpl = fs.readFileSync(input, "utf8");
  const labels = await api.zplToBase64MultipleAsync(zpl, Number(widthMm), Number(heightMm), Number(dpmm));
  labels.forEach((png, i) => fs.writeFileSync(`${prefix}-${i}.png`, Buffer.from(png, "base64")));
  console.log(labels.length);
}

main().then(
  // The Go runtime keeps the event loop alive: end once the pictures are written.
  () => process.exit(0),
  (e) => {
    console.error(String(e && e.stack ? e.stack : e));
    process.exit(1);
  },
);
