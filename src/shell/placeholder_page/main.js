// The minimal page embedded while the real page is not part of the build: it proves the road
// from the page to the native side by asking for the settings and showing the answer.
const status = document.getElementById("status");
const output = document.getElementById("config");
const opened = document.getElementById("opened");

window.__MERVANE__.listen("open-file-from-args", (payload) => {
  opened.textContent = "open-file-from-args: " + payload;
});

window.__MERVANE__
  .invoke("get_sort_config")
  .then((config) => {
    status.textContent = "get_sort_config";
    output.textContent = JSON.stringify(config, null, 2);
  })
  .catch((error) => {
    status.textContent = "get_sort_config failed: " + error;
  });
