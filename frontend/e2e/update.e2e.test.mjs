// The update check against a loopback HTTPS server that plays the update endpoint and the web site:
// install with progress and restart, a tampered package, the version file as the fallback, a
// failed check, and the setting that switches the check off.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash, generateKeyPairSync, randomBytes, sign } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer as createHttpServer } from "node:http";
import { createServer } from "node:https";
import { connect, createServer as createTcpServer } from "node:net";
import { machine, tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, describe, it } from "node:test";
import { acceptTerms, artifactDir, eventually, openSession } from "./harness.mjs";

const work = mkdtempSync(join(tmpdir(), "mervane-update-e2e-"));

/** A self-signed certificate for 127.0.0.1; the test host is told to trust it alone. */
function makeCertificate() {
  const key = join(work, "key.pem");
  const cert = join(work, "cert.pem");
  const args = "req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1";
  execFileSync(
    "openssl",
    [...args.split(" "), "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert],
    { stdio: "ignore" },
  );
  return { key: readFileSync(key), cert: readFileSync(cert), certFile: cert };
}

/** A minisign key pair: the public key file's text, and .minisig texts of data (prehashed form). */
function makeSigningKey() {
  const { publicKey, privateKey } = generateKeyPairSync("ed25519");
  const raw = Buffer.from(publicKey.export({ format: "jwk" }).x, "base64url");
  const id = randomBytes(8);
  const publicKeyFile = `untrusted comment: test public key\n${Buffer.concat([Buffer.from("Ed"), id, raw]).toString("base64")}\n`;
  function signData(data) {
    const signature = sign(null, createHash("blake2b512").update(data).digest(), privateKey);
    const trusted = "timestamp:1700000000\tfile:package.tar.gz";
    const global = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), privateKey);
    return (
      "untrusted comment: signature from test key\n" +
      `${Buffer.concat([Buffer.from("ED"), id, signature]).toString("base64")}\n` +
      `trusted comment: ${trusted}\n${global.toString("base64")}\n`
    );
  }
  return { publicKeyFile, sign: signData };
}

/** An update package: a gzip tar of the new application folder (random padding makes it big). */
function makePackage() {
  const folder = join(work, "package");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "mervane-testhost"), "#!/bin/sh\necho new version\n", { mode: 0o755 });
  writeFileSync(join(folder, "padding.bin"), randomBytes(256 * 1024));
  const archive = join(work, "package.tar.gz");
  execFileSync("tar", ["-czf", archive, "-C", folder, "mervane-testhost", "padding.bin"]);
  return readFileSync(archive);
}

/** A port that was free a moment ago: nothing listens there. */
async function closedPort() {
  const probe = createTcpServer().listen(0, "127.0.0.1");
  await new Promise((resolve) => probe.once("listening", resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

const certificate = makeCertificate();
const signer = makeSigningKey();
const pkg = makePackage();

/** The loopback server: answers from `routes` (path to reply), records every request path. */
function startServer() {
  const server = { routes: {}, requests: [] };
  const https = createServer({ key: certificate.key, cert: certificate.cert }, (request, response) => {
    server.requests.push(request.url);
    const reply = server.routes[request.url];
    // The page reads the version file from its own origin: the site allows that.
    response.setHeader("Access-Control-Allow-Origin", "*");
    if (!reply) {
      response.writeHead(404).end("not here");
    } else if (reply.slowly) {
      // A package in eight parts, a quarter second apart, so the progress can be watched.
      response.writeHead(200, { "Content-Length": reply.body.length, "Content-Type": "application/gzip" });
      const part = Math.ceil(reply.body.length / 8);
      let offset = 0;
      const next = () => {
        if (offset >= reply.body.length || response.destroyed) return response.end();
        response.write(reply.body.subarray(offset, (offset += part)));
        setTimeout(next, 250);
      };
      next();
    } else {
      response.writeHead(reply.status ?? 200, { "Content-Type": "application/json" }).end(reply.body);
    }
  });
  server.ready = new Promise((resolve) => https.listen(0, "127.0.0.1", resolve));
  server.url = (path) => `https://127.0.0.1:${https.address().port}${path}`;
  server.close = () => new Promise((resolve) => https.close(resolve));
  return server;
}

/** An HTTP proxy that tunnels CONNECT requests; records the targets. */
async function startProxy() {
  const proxy = { targets: [] };
  const http = createHttpServer((_request, response) => response.writeHead(405).end());
  http.on("connect", (request, client, head) => {
    proxy.targets.push(request.url);
    const [host, port] = request.url.split(":");
    const upstream = connect(Number(port), host, () => {
      client.write("HTTP/1.1 200 Connection Established\r\n\r\n");
      upstream.write(head);
      upstream.pipe(client);
      client.pipe(upstream);
    });
    upstream.on("error", () => client.destroy());
    client.on("error", () => upstream.destroy());
  });
  await new Promise((resolve) => http.listen(0, "127.0.0.1", resolve));
  proxy.port = http.address().port;
  proxy.close = () => {
    http.closeAllConnections?.();
    return new Promise((resolve) => http.close(resolve));
  };
  return proxy;
}

/** Desktop settings (GSettings key file) that prescribe a manual proxy for HTTPS. */
function desktopProxySettings(port) {
  const config = mkdtempSync(join(work, "config-"));
  mkdirSync(join(config, "glib-2.0", "settings"), { recursive: true });
  writeFileSync(
    join(config, "glib-2.0", "settings", "keyfile"),
    `[system/proxy]\nmode='manual'\n\n[system/proxy/https]\nhost='127.0.0.1'\nport=${port}\n`,
  );
  return { GSETTINGS_BACKEND: "keyfile", XDG_CONFIG_HOME: config };
}

function manifest(server, version, signature) {
  return JSON.stringify({
    version,
    notes: "Fixes",
    pub_date: "2026-01-31T00:00:00Z",
    platforms: {
      [`linux-${machine()}`]: {
        url: server.url("/package.tar.gz"),
        signature: Buffer.from(signature).toString("base64"),
      },
    },
  });
}

describe("update check", () => {
  let server;
  let session;
  let installDir;

  before(async () => {
    server = startServer();
    await server.ready;
  });
  after(async () => {
    await server.close();
    rmSync(work, { recursive: true, force: true });
  });
  afterEach(async () => {
    await session?.close();
    session = undefined;
    server.routes = {};
    server.requests.length = 0;
  });

  /** Opens the page against the loopback server, as endpoint and web site unless told otherwise. */
  async function open({ endpoint = server.url("/latest.json"), env = {}, beforeOpen } = {}) {
    installDir = mkdtempSync(join(work, "app-"));
    writeFileSync(join(installDir, "mervane-testhost"), "#!/bin/sh\necho old version\n", { mode: 0o755 });
    session = await openSession({
      env: {
        MERVANE_TEST_UPDATE_ENDPOINT: endpoint,
        MERVANE_TEST_UPDATER_PUBKEY: signer.publicKeyFile,
        MERVANE_TEST_SITE_URL: server.url(""),
        MERVANE_TEST_CA_FILE: certificate.certFile,
        MERVANE_TEST_INSTALL_DIR: installDir,
        http_proxy: "",
        https_proxy: "",
        all_proxy: "",
        no_proxy: "*",
        ...env,
      },
      browser: { ignoreHTTPSErrors: true },
    });
    await beforeOpen?.(session);
    await session.open();
    await acceptTerms(session.page);
    return session.page;
  }

  const banner = (page) => page.getByTestId("update-banner");
  const opened = async () => (await session.windowReport()).opened;

  it("a newer signed release installs with progress and then offers the restart", async () => {
    server.routes["/latest.json"] = { body: manifest(server, "0.5.0", signer.sign(pkg)) };
    server.routes["/package.tar.gz"] = { body: pkg, slowly: true };
    const page = await open();
    await page.getByText("v0.5.0 が利用可能です", { exact: true }).waitFor({ timeout: 15_000 });
    mkdirSync(artifactDir, { recursive: true });
    await page.screenshot({ path: join(artifactDir, "update-banner.png") });

    await page.getByRole("button", { name: "更新する" }).click();
    const bar = page.getByRole("progressbar");
    await bar.waitFor();
    const midway = await eventually(
      () => bar.getAttribute("aria-valuenow").catch(() => null),
      (value) => value !== null && Number(value) > 0 && Number(value) < 100,
    );
    assert.ok(Number(midway) > 0 && Number(midway) < 100, `progress ${midway}`);
    assert.match(await banner(page).innerText(), new RegExp(`${midway}%`));
    // No closing while the download runs.
    assert.equal(await page.getByRole("button", { name: "通知を閉じる" }).count(), 0);

    await page.getByRole("button", { name: "再起動" }).click({ timeout: 15_000 });
    assert.equal(await page.getByRole("button", { name: "通知を閉じる" }).count(), 0);
    const report = await eventually(
      () => session.windowReport(),
      (r) => r.restarts === 1,
    );
    assert.equal(report.restarts, 1);
    assert.equal(readFileSync(join(installDir, "mervane-testhost"), "utf8"), "#!/bin/sh\necho new version\n");
  });

  it("a tampered package is refused: the banner explains and offers the manual download", async () => {
    const tampered = Buffer.from(pkg);
    tampered[tampered.length - 9] ^= 0xff;
    server.routes["/latest.json"] = { body: manifest(server, "0.5.0", signer.sign(pkg)) };
    server.routes["/package.tar.gz"] = { body: tampered };
    const page = await open();
    await page.getByRole("button", { name: "更新する" }).click({ timeout: 15_000 });

    await page.getByRole("button", { name: "手動ダウンロード" }).waitFor({ timeout: 15_000 });
    assert.match(await banner(page).innerText(), /ネットワークエラーが発生しました。接続を確認してください。/);
    assert.equal(await page.getByRole("button", { name: "再起動" }).count(), 0);
    assert.equal(await page.getByRole("button", { name: "更新する" }).count(), 0);
    assert.equal(readFileSync(join(installDir, "mervane-testhost"), "utf8"), "#!/bin/sh\necho old version\n");

    await page.getByRole("button", { name: "手動ダウンロード" }).click();
    assert.deepEqual(await eventually(opened, (urls) => urls.length > 0), [server.url("/download")]);
  });

  it("an unreachable endpoint with a newer version file offers the manual download", async () => {
    server.routes["/version.json"] = {
      body: JSON.stringify({ version: "v0.6.0", download_url: server.url("/files/0.6.0") }),
    };
    const page = await open({ endpoint: `https://127.0.0.1:${await closedPort()}/latest.json` });
    await page
      .getByText("v0.6.0 が利用可能です（自動更新が利用できないため、手動でダウンロードしてください）")
      .waitFor({ timeout: 15_000 });
    await page.getByRole("button", { name: "ダウンロードページ" }).click();
    assert.deepEqual(await eventually(opened, (urls) => urls.length > 0), [server.url("/files/0.6.0")]);

    await page.getByRole("button", { name: "通知を閉じる" }).click();
    assert.equal(await banner(page).count(), 0);
  });

  it("a failing endpoint without a version file shows the cause and the change history", async () => {
    const page = await open({ endpoint: `https://127.0.0.1:${await closedPort()}/latest.json` });
    await page
      .getByText("サーバーへの接続が拒否されました。ファイアウォールの設定を確認してください。")
      .waitFor({ timeout: 15_000 });
    assert.deepEqual(server.requests, ["/version.json"]);
    await page.getByRole("button", { name: "手動で確認" }).click();
    assert.deepEqual(await eventually(opened, (urls) => urls.length > 0), [server.url("/changelog")]);
  });

  it("blocked through the proxy and without it, the diagnosis names the blocked update host", async () => {
    server.routes["/latest.json"] = { status: 403, body: "blocked" };
    const proxy = await startProxy();
    try {
      const page = await open({ env: desktopProxySettings(proxy.port) });
      await page
        .getByText(
          "アップデートサーバー（127.0.0.1）へのアクセスがブロックされています。社内ネットワークの場合、IT管理者に当該ドメインの許可を依頼してください。更新履歴ページで最新バージョンを定期的にご確認ください。",
        )
        .waitFor({ timeout: 20_000 });
      const endpointHost = new URL(server.url("")).host;
      // The check through the proxy, then the diagnosis's own request through it.
      assert.deepEqual(proxy.targets, [endpointHost, endpointHost]);
      // Through the proxy, without it, the diagnosis; then the version file.
      assert.deepEqual(server.requests, ["/latest.json", "/latest.json", "/latest.json", "/version.json"]);
    } finally {
      await proxy.close();
    }
  });

  it("with the automatic check switched off in the settings nothing is asked", async () => {
    server.routes["/latest.json"] = { body: manifest(server, "0.5.0", signer.sign(pkg)) };
    server.routes["/version.json"] = { body: JSON.stringify({ version: "0.6.0" }) };
    const page = await open({
      beforeOpen: async ({ api }) => {
        const config = await api("/ipc/get_sort_config", {});
        await api("/ipc/save_sort_config", { config: { ...config, check_updates: false } });
      },
    });
    await page.waitForTimeout(4500);
    assert.deepEqual(server.requests, []);
    assert.equal(await banner(page).count(), 0);
  });

  it("switched off in the settings before the check starts, it is cancelled; switched on, it is scheduled again", async () => {
    // The test host lengthens the wait after the start, so reaching the switch in time does not
    // depend on the machine's speed: on a loaded CI machine the settings tab took 8.5 s to reach.
    const delay = 20_000;
    server.routes["/latest.json"] = { body: manifest(server, "0.5.0", signer.sign(pkg)) };
    const page = await open({ env: { MERVANE_TEST_UPDATE_CHECK_DELAY_MS: String(delay) } });
    const toggle = async (on) => {
      await page.getByRole("button", { name: "設定", exact: true }).click();
      await page.getByRole("tab", { name: "アプリ設定" }).click();
      await page.getByRole("switch", { name: "アップデートの自動確認" }).click();
      const saved = async () => (await session.api("/ipc/get_sort_config", {})).check_updates;
      assert.equal(await eventually(saved, (value) => value === on), on);
      await page.getByRole("button", { name: "設定を閉じる" }).click();
    };

    await toggle(false);
    // Time since the page's navigation: the check was scheduled later than that began.
    const switchedOff = await page.evaluate(() => performance.now());
    assert.ok(switchedOff < delay, `switched off only ${Math.round(switchedOff)} ms after the start`);
    await page.waitForTimeout(delay + 2000);
    assert.deepEqual(server.requests, []);
    assert.equal(await banner(page).count(), 0);

    await toggle(true);
    await page.getByText("v0.5.0 が利用可能です", { exact: true }).waitFor({ timeout: delay + 15_000 });
    assert.deepEqual(server.requests, ["/latest.json"]);
  });
});
