// Links of the page that would open a new window go to the system's handler instead.
(() => {
  document.addEventListener(
    "click",
    (event) => {
      if (event.defaultPrevented || !(event.target instanceof Element)) return;
      const link = event.target.closest("a");
      if (!link || link.target !== "_blank") return;
      if (!/^(https?:\/\/|mailto:|tel:)/.test(link.href)) return;
      event.preventDefault();
      window.__MERVANE__.invoke("plugin:shell|open", { path: link.href }).catch(console.error);
    },
    true,
  );
})();
