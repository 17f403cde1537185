#!/usr/bin/env node
// Writes the licence lists that the about dialog shows, into the page's build output:
//   licenses-frontend-with-text.json  every npm package that ships in the page (dev tools excluded)
//   licenses-backend.json             the Debian packages the executable links (with everything they
//                                     depend on), ONNX Runtime, and last the OCR models
//   licenses-backend.html             the native side's packages grouped by licence
// Usage: generate-licenses.mjs --out DIR --apt-dir DIR [--onnxruntime-dir DIR]
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const pageRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..");

function option(name) {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 ? process.argv[at + 1] : undefined;
}

// Test and benchmark libraries link only into the test programs.
const TEST_ONLY = new Set(["libgtest-dev", "libgmock-dev", "libbenchmark-dev"]);
// Programs that ship beside the executable and are run by it.
const SHIPPED_TOOLS = new Set(["qpdf"]);
// Build tools whose output ships inside the page's files (the generated style sheet).
const SHIPPED_BUILD_OUTPUT = new Set(["node_modules/tailwindcss"]);
const LICENSE_FILE = /^(licen[cs]e|copying|notice)(\.|-|$)/i;

function readJson(path) {
  return JSON.parse(readFileSync(path, "utf8"));
}

function normalizeRepository(repository) {
  let url = typeof repository === "string" ? repository : repository?.url;
  if (!url) return undefined;
  url = url.trim();
  if (/^[\w.-]+\/[\w.-]+$/.test(url)) url = `https://github.com/${url}`;
  url = url.replace(/^github:/, "https://github.com/");
  url = url
    .replace(/^git\+/, "")
    .replace(/^git:\/\//, "https://")
    .replace(/^ssh:\/\/git@/, "https://");
  url = url.replace(/^git@([^:]+):/, "https://$1/");
  return url.replace(/\.git$/, "");
}

function npmLicense(pkg) {
  if (typeof pkg.license === "string") return pkg.license;
  if (pkg.license?.type) return pkg.license.type;
  if (Array.isArray(pkg.licenses)) return pkg.licenses.map((entry) => entry.type ?? entry).join(" OR ");
  return "UNKNOWN";
}

function licenseTextIn(dir) {
  const file = readdirSync(dir)
    .filter((name) => LICENSE_FILE.test(name) && statSync(join(dir, name)).isFile())
    .sort((a, b) => a.length - b.length || a.localeCompare(b))[0];
  return file ? readFileSync(join(dir, file), "utf8") : "";
}

/** The production packages of the page, as the lock file records them, read from node_modules. */
function frontendRecords() {
  const lock = readJson(join(pageRoot, "package-lock.json"));
  const records = [];
  for (const [path, entry] of Object.entries(lock.packages)) {
    if (path === "" || entry.link) continue;
    if ((entry.dev || entry.devOptional) && !SHIPPED_BUILD_OUTPUT.has(path)) continue;
    const dir = join(pageRoot, path);
    if (!existsSync(join(dir, "package.json"))) continue; // an optional package of another platform
    const pkg = readJson(join(dir, "package.json"));
    const record = { name: `${pkg.name}@${pkg.version}`, licenses: npmLicense(pkg) };
    const repository = normalizeRepository(pkg.repository);
    if (repository) record.repository = repository;
    record.licenseText = licenseTextIn(dir);
    records.push(record);
  }
  return records.sort((a, b) => a.name.localeCompare(b.name));
}

/** Every installed Debian package: version, dependencies, what it provides, home page, source. */
function installedPackages() {
  const format =
    "${Package}\\t${db:Status-Status}\\t${Version}\\t${Pre-Depends}, ${Depends}\\t${Provides}\\t${Homepage}\\t${source:Package}\\n";
  const out = execFileSync("dpkg-query", ["-W", "-f", format], { encoding: "utf8", maxBuffer: 64 << 20 });
  const packages = new Map();
  const providers = new Map();
  for (const line of out.split("\n")) {
    const [name, status, version, depends, provides, homepage, source] = line.split("\t");
    if (!name || status !== "installed") continue;
    const base = name.replace(/:.*$/, "");
    packages.set(base, { name: base, version, depends, homepage, source });
    for (const provided of (provides ?? "").split(",")) {
      const virtual = provided.trim().split(/[\s(]/)[0];
      if (virtual && !providers.has(virtual)) providers.set(virtual, base);
    }
  }
  return { packages, providers };
}

function dependencyNames(depends, installed) {
  const names = [];
  for (const clause of depends.split(",")) {
    for (const alternative of clause.split("|")) {
      const name = alternative.trim().split(/[\s(]/)[0]?.replace(/:any$/, "");
      if (!name) continue;
      const found = installed.packages.has(name) ? name : installed.providers.get(name);
      if (found) {
        names.push(found);
        break;
      }
    }
  }
  return names;
}

function aptPackages(aptDir) {
  const names = new Set();
  for (const file of readdirSync(aptDir).filter((name) => name.endsWith(".apt"))) {
    for (const line of readFileSync(join(aptDir, file), "utf8").split("\n")) {
      for (const word of line.replace(/#.*/, "").split(/\s+/)) if (word) names.add(word);
    }
  }
  return names;
}

/** Libraries behind the -dev packages the build uses, the tools shipped beside the executable. */
function linkedRoots(aptDir, installed) {
  const roots = new Set();
  for (const name of aptPackages(aptDir)) {
    const pkg = installed.packages.get(name);
    if (!pkg) continue;
    if (SHIPPED_TOOLS.has(name)) roots.add(name);
    if (!name.endsWith("-dev") || TEST_ONLY.has(name)) continue;
    const runtime = dependencyNames(pkg.depends, installed).filter((dep) => {
      const candidate = installed.packages.get(dep);
      return candidate.source === pkg.source && !/-(dev|doc|common|data)$/.test(dep) && !dep.startsWith("gir1.2-");
    });
    // Header-only libraries are compiled into the executable: their -dev package is what ships.
    for (const root of runtime.length > 0 ? runtime : [name]) roots.add(root);
  }
  return roots;
}

function debianLicense(copyright) {
  const stanzas = copyright.split(/\n\s*\n/);
  const main = stanzas.find((stanza) => /^Files:\s*\*\s*$/m.test(stanza)) ?? copyright;
  const match = /^License:[ \t]*(.+)$/m.exec(main) ?? /^License:[ \t]*(.+)$/m.exec(copyright);
  if (!match) return "SEE LICENSE IN copyright";
  const spdx = (id) =>
    id
      .replace(/^Expat$/i, "MIT")
      .replace(/^BSD-(\d)-clause$/i, "BSD-$1-Clause")
      .replace(/^((?:L|A)?GPL|GFDL)-(\d)(\+?)$/, "$1-$2.0$3")
      .replace(/^((?:L|A)?GPL|GFDL)-(\d\.\d)\+$/, "$1-$2-or-later")
      .replace(/^((?:L|A)?GPL|GFDL)-(\d\.\d)$/, "$1-$2-only");
  const operators = { or: "OR", and: "AND", with: "WITH" };
  return match[1]
    .trim()
    .split(/\s+/)
    .map((word) => operators[word.toLowerCase()] ?? spdx(word))
    .join(" ");
}

function debianRecords(aptDir) {
  const installed = installedPackages();
  const seen = new Set();
  const queue = [...linkedRoots(aptDir, installed)];
  while (queue.length > 0) {
    const name = queue.shift();
    if (seen.has(name)) continue;
    seen.add(name);
    queue.push(...dependencyNames(installed.packages.get(name).depends, installed));
  }
  return [...seen].sort().map((name) => {
    const pkg = installed.packages.get(name);
    const copyrightPath = `/usr/share/doc/${name}/copyright`;
    const copyright = existsSync(copyrightPath) ? readFileSync(copyrightPath, "utf8") : "";
    const record = { name: `${name}@${pkg.version}`, licenses: copyright ? debianLicense(copyright) : "UNKNOWN" };
    if (pkg.homepage) record.repository = pkg.homepage;
    record.licenseText = copyright;
    return record;
  });
}

function onnxRuntimeRecord(dir) {
  const record = {
    name: "onnxruntime",
    licenses: "MIT",
    repository: "https://github.com/microsoft/onnxruntime",
    licenseText: "",
  };
  if (dir && existsSync(join(dir, "package.json"))) {
    record.name = `onnxruntime@${readJson(join(dir, "package.json")).version}`;
    record.licenseText = licenseTextIn(dir);
  }
  return record;
}

const PADDLE_OCR = {
  name: "PaddleOCR",
  licenses: "Apache-2.0",
  repository: "https://github.com/PaddlePaddle/PaddleOCR",
  licenseText: "",
};

function escapeHtml(text) {
  return text.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
}

function backendHtml(records) {
  const byLicense = new Map();
  for (const record of records) {
    const list = byLicense.get(record.licenses) ?? [];
    list.push(record);
    byLicense.set(record.licenses, list);
  }
  const sections = [...byLicense.keys()].sort().map((license) => {
    const items = byLicense
      .get(license)
      .map(
        (record) =>
          `<li>${escapeHtml(record.name)}${record.repository ? ` (${escapeHtml(record.repository)})` : ""}</li>`,
      )
      .join("\n");
    return `<h2>${escapeHtml(license)}</h2>\n<ul>\n${items}\n</ul>`;
  });
  return `<!doctype html>\n<html lang="en">\n<head><meta charset="utf-8"><title>Third-party licenses</title></head>\n<body>\n<h1>Third-party licenses</h1>\n${sections.join("\n")}\n</body>\n</html>\n`;
}

const out = option("out");
const aptDir = option("apt-dir");
if (!out || !aptDir) {
  console.error("usage: generate-licenses.mjs --out DIR --apt-dir DIR [--onnxruntime-dir DIR]");
  process.exit(2);
}
const frontend = frontendRecords();
const debian = debianRecords(aptDir);
const backend = [...debian, onnxRuntimeRecord(option("onnxruntime-dir")), PADDLE_OCR];
writeFileSync(join(out, "licenses-frontend-with-text.json"), JSON.stringify(frontend));
writeFileSync(join(out, "licenses-backend.json"), JSON.stringify(backend));
writeFileSync(join(out, "licenses-backend.html"), backendHtml(debian));
console.log(`licences: ${frontend.length} page packages, ${backend.length} native records`);
