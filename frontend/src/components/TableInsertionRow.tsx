// Where the side panel's pages would be inserted in the table: a blue line across the columns.
export function TableInsertionRow() {
  return (
    <tr data-testid="insertion-marker" aria-hidden>
      <td colSpan={7} className="h-0 p-0">
        <div className="h-0.5 bg-blue-500 shadow-[0_0_6px_1px_rgba(59,130,246,0.6)]" />
      </td>
    </tr>
  );
}
