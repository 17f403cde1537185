// A page image fitted into its box and turned by the user's rotation. A quarter turn swaps the
// image's width and height, so it is laid out in the box's swapped size (container units) before
// turning; the box itself keeps its size. The image is decoded when it is drawn, not after: a view
// switch or a zoom step then shows it in its first frame instead of a blank box until its decoding
// at the new size is done.
import { cn } from "../lib/cn";

interface RotatedImageProps {
  src: string;
  alt: string;
  rotation?: number;
  className?: string;
}

export function RotatedImage({ src, alt, rotation = 0, className }: RotatedImageProps) {
  const quarter = rotation % 180 !== 0;
  return (
    <div className={cn("relative overflow-hidden [container-type:size]", className)}>
      <img
        src={src}
        alt={alt}
        draggable={false}
        decoding="sync"
        className="absolute top-1/2 left-1/2 max-w-none object-contain select-none"
        style={{
          width: quarter ? "100cqh" : "100%",
          height: quarter ? "100cqw" : "100%",
          transform: `translate(-50%, -50%) rotate(${rotation}deg)`,
        }}
      />
    </div>
  );
}
