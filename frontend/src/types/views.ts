// What the page views report back to the page.
import type { DraggableAttributes, DraggableSyntheticListeners } from "@dnd-kit/core";
import type { MouseEvent } from "react";
import type { ClickModifiers } from "./page";

export interface PageViewHandlers {
  onSelectPage: (id: string, modifiers: ClickModifiers) => void;
  /** Double click on a card's image: the preview of that page alone. */
  onOpenPreview: (id: string) => void;
  onContextMenu: (id: string, event: MouseEvent) => void;
  onDeselectAll: () => void;
  onStartEdit: (id: string) => void;
  onUpdateDrawingNumber: (id: string, text: string) => void;
  onRotatePage: (id: string, degrees: number) => void;
  onZoomChange: (zoom: number) => void;
}

/** The part of a card or row that starts a drag (its image, its grip). */
export interface DragHandle {
  ref: (element: HTMLElement | null) => void;
  listeners: DraggableSyntheticListeners;
  attributes: DraggableAttributes;
}
