// Serves another build of the page (its `dist` folder) in place of the one the test host embeds, so
// one run can measure two pages against the same host. The other page must speak the host's bridge.
import { readFileSync, statSync } from "node:fs";
import { join } from "node:path";

/** Routes the page's documents to the asset names of `dist` and its assets to its files. */
export async function servePage(page, dist) {
  const index = readFileSync(join(dist, "index.html"), "utf8");
  const asset = (extension) => new RegExp(`/assets/index-[^"]+\\.${extension}`).exec(index)?.[0];
  await page.route("**/*", async (route) => {
    const { pathname } = new URL(route.request().url());
    if (pathname === "/" || pathname.endsWith(".html")) {
      const response = await route.fetch();
      const body = (await response.text())
        .replace(/\/assets\/index-[^"]+\.js/, asset("js"))
        .replace(/\/assets\/index-[^"]+\.css/, asset("css"));
      return route.fulfill({ response, body });
    }
    if (statSync(join(dist, pathname), { throwIfNoEntry: false })?.isFile())
      return route.fulfill({ path: join(dist, pathname) });
    return route.continue();
  });
}
