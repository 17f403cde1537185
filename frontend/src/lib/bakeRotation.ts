// Draws a thumbnail turned by the user's rotation, so that the image itself shows what the saved
// file holds once the rotation moved into the file.
import { canvasToThumbnailUrl } from "./canvasImages";

/** Any angle as one of 0, 90, 180 or 270. */
export function normalizeRotation(rotation: number | undefined): number {
  return (((rotation ?? 0) % 360) + 360) % 360;
}

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("thumbnail could not be decoded"));
    image.src = url;
  });
}

/** The thumbnail turned clockwise by `rotation` degrees as a new thumbnail; unturned ones stay as they are. */
export async function bakeRotation(thumbnailUrl: string, rotation: number | undefined): Promise<string> {
  const angle = normalizeRotation(rotation);
  if (angle === 0 || thumbnailUrl === "") return thumbnailUrl;
  const image = await loadImage(thumbnailUrl);
  const quarter = angle === 90 || angle === 270;
  const canvas = document.createElement("canvas");
  canvas.width = quarter ? image.naturalHeight : image.naturalWidth;
  canvas.height = quarter ? image.naturalWidth : image.naturalHeight;
  const context = canvas.getContext("2d");
  if (context === null) throw new Error("no 2D canvas");
  context.translate(canvas.width / 2, canvas.height / 2);
  context.rotate((angle * Math.PI) / 180);
  context.drawImage(image, -image.naturalWidth / 2, -image.naturalHeight / 2);
  return canvasToThumbnailUrl(canvas);
}
