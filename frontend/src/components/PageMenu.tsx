// The main list's context menu, where the work area says it was opened; its items act on the
// selection.
import { pageMenuGroups, type PageMenuActions } from "../lib/pageMenu";
import { closeContextMenu, useWorkArea } from "../lib/workAreaStore";
import { ContextMenu } from "./ContextMenu";

export function PageMenu({ actions }: { actions: PageMenuActions }) {
  const menu = useWorkArea((state) => state.contextMenu);
  const hasSelection = useWorkArea((state) => state.selectedPageIds.size > 0);
  return (
    <ContextMenu
      isOpen={menu !== null}
      x={menu?.x ?? 0}
      y={menu?.y ?? 0}
      onClose={closeContextMenu}
      groups={pageMenuGroups(actions, hasSelection)}
    />
  );
}
