// A table row's place while the row itself is not mounted yet: an empty row of the row's height.
export function TableRowPlaceholder() {
  return (
    <tr aria-hidden className="h-12 border-b border-border">
      <td colSpan={7} />
    </tr>
  );
}
