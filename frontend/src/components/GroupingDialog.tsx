// Asks how to turn grouping on: as the pages stand, or after the automatic sort.
import { Button } from "./ui/Button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "./ui/Dialog";

interface GroupingDialogProps {
  open: boolean;
  onCancel: () => void;
  onGroupAsIs: () => void;
  onSortAndGroup: () => void;
}

export function GroupingDialog({ open, onCancel, onGroupAsIs, onSortAndGroup }: GroupingDialogProps) {
  return (
    <Dialog open={open} onOpenChange={(isOpen) => !isOpen && onCancel()}>
      <DialogContent className="w-[90vw] max-w-[30rem]">
        <DialogTitle className="text-lg font-semibold">グループ表示</DialogTitle>
        <DialogDescription className="text-sm text-muted-foreground">
          自動ソートを実行すると、同じルールのページがまとまった状態でグループ化されます。
        </DialogDescription>
        <div className="flex flex-wrap justify-end gap-2">
          <Button variant="outline" onClick={onCancel}>
            キャンセル
          </Button>
          <Button variant="secondary" onClick={onGroupAsIs}>
            そのままグループ化
          </Button>
          <Button onClick={onSortAndGroup}>ソートしてグループ化</Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
