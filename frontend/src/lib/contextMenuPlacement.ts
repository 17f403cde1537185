// Where the page's context menu opens: at the pointer, moved left and up so that it stays inside
// the window.

export const MENU_ROOM = { width: 240, height: 300 };

export function placeContextMenu(x: number, y: number, windowWidth: number, windowHeight: number) {
  return {
    left: Math.max(0, Math.min(x, windowWidth - MENU_ROOM.width)),
    top: Math.max(0, Math.min(y, windowHeight - MENU_ROOM.height)),
  };
}
