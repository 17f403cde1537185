// One sort rule in the rule editor: its fields, its match count, a drag handle and a remove button.
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { GripVertical, Trash2 } from "lucide-react";
import { cn } from "../lib/cn";
import type { RuleTextField } from "../lib/ruleEdits";
import type { SortRule } from "../types/config";

interface SortRuleRowProps {
  id: string;
  index: number;
  rule: SortRule;
  matchCount: number;
  onUpdate: (index: number, field: RuleTextField, value: string) => void;
  onRemove: (index: number) => void;
}

const inputClass = "h-8 w-full min-w-0 rounded-md border border-border bg-background px-2 text-sm";

export function SortRuleRow({ id, index, rule, matchCount, onUpdate, onRemove }: SortRuleRowProps) {
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({
    id,
  });
  const field = (name: RuleTextField, label: string, { mono = true, placeholder = "" } = {}) => (
    <td className="px-1 py-1">
      <input
        aria-label={`${label} ${index + 1}`}
        className={cn(inputClass, mono && "font-mono")}
        placeholder={placeholder}
        value={rule[name] ?? ""}
        onChange={(event) => onUpdate(index, name, event.target.value)}
      />
    </td>
  );
  return (
    <tr
      ref={setNodeRef}
      data-testid="sort-rule-row"
      style={{ transform: CSS.Translate.toString(transform), transition, opacity: isDragging ? 0.4 : undefined }}
      className="group"
    >
      <td className="w-6 px-1">
        <button
          ref={setActivatorNodeRef}
          type="button"
          aria-label={`ルール ${index + 1} を移動`}
          className="flex cursor-grab touch-none items-center text-muted-foreground"
          {...attributes}
          {...listeners}
        >
          <GripVertical className="size-4" />
        </button>
      </td>
      {field("prefix", "図番の先頭")}
      {field("sub", "細分類", { placeholder: "—" })}
      {field("suffix_filter", "末尾条件", { placeholder: "—" })}
      {field("label", "表示ラベル", { mono: false })}
      {field("pattern", "補正パターン", { placeholder: "@@######" })}
      <td className="px-1 text-center text-xs whitespace-nowrap" data-testid="rule-match-count">
        {matchCount > 0 ? (
          <span className="rounded-full bg-primary/15 px-2 py-0.5 text-primary">{matchCount}件</span>
        ) : (
          "—"
        )}
      </td>
      <td className="w-8 px-1">
        <button
          type="button"
          aria-label={`ルール ${index + 1} を削除`}
          className="text-muted-foreground opacity-0 group-hover:opacity-100 hover:text-destructive focus-visible:opacity-100"
          onClick={() => onRemove(index)}
        >
          <Trash2 className="size-4" />
        </button>
      </td>
    </tr>
  );
}
