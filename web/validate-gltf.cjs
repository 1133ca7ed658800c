// node validate-gltf.cjs FILE...: each glTF file (.glb, or .gltf with the files it names) checked by
// the Khronos glTF validator. Prints every error and warning, FILE: CODE at POINTER: message, and
// exits 1 when any file has one (or cannot be read), 0 when none has.
'use strict';
const fs = require('node:fs/promises');
const path = require('node:path');
const { fileURLToPath } = require('node:url');
const validator = require('gltf-validator');

async function validate(file) {
  const folder = path.dirname(path.resolve(file));
  const report = await validator.validateBytes(new Uint8Array(await fs.readFile(file)), {
    uri: path.basename(file),
    format: file.toLowerCase().endsWith('.glb') ? 'glb' : 'gltf',
    maxIssues: 0,
    externalResourceFunction: async (uri) => {
      const where = uri.startsWith('file:') ? fileURLToPath(uri) : path.resolve(folder, decodeURIComponent(uri));
      return new Uint8Array(await fs.readFile(where));
    },
  });
  const problems = report.issues.messages.filter((m) => m.severity <= 1); // 0 errors, 1 warnings
  for (const m of problems)
    console.log(`${file}: ${m.severity === 0 ? 'error' : 'warning'} ${m.code} at ${m.pointer || '/'}: ${m.message}`);
  return problems.length === 0;
}

(async () => {
  const files = process.argv.slice(2);
  if (files.length === 0) {
    console.error('usage: node validate-gltf.cjs FILE...');
    process.exit(2);
  }
  let ok = true;
  for (const file of files) {
    try {
      ok = (await validate(file)) && ok;
    } catch (e) {
      console.log(`${file}: cannot be validated: ${e && e.message ? e.message : e}`);
      ok = false;
    }
  }
  process.exit(ok ? 0 : 1);
})();
