// Marks a page that was taken from another PDF than the open one.
export function AddedTag() {
  return (
    <span className="shrink-0 rounded bg-blue-500/15 px-1 text-[10px] font-medium text-blue-600 dark:text-blue-400">
      追加
    </span>
  );
}
