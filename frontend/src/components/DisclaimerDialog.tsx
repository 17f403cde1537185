// The terms that must be accepted before first use; the dialog cannot be dismissed any other way.
import { ShieldAlert } from "lucide-react";
import { useState } from "react";
import { disclaimerSections } from "../content/legalTexts";
import { LegalSections } from "./LegalSections";
import { Button } from "./ui/Button";
import { Checkbox } from "./ui/Checkbox";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "./ui/Dialog";

interface DisclaimerDialogProps {
  open: boolean;
  onAccept: (telemetryConsent: boolean) => void;
}

const ignore = (event: Event) => event.preventDefault();

export function DisclaimerDialog({ open, onAccept }: DisclaimerDialogProps) {
  const [agreed, setAgreed] = useState(false);
  const [consent, setConsent] = useState(true);
  return (
    <Dialog open={open}>
      <DialogContent
        showClose={false}
        onEscapeKeyDown={ignore}
        onPointerDownOutside={ignore}
        onInteractOutside={ignore}
        className="max-h-[85vh] w-[90vw] max-w-[42rem]"
      >
        <DialogTitle className="flex items-center gap-2 text-lg font-semibold">
          <ShieldAlert className="size-5 text-primary" />
          免責事項
        </DialogTitle>
        <DialogDescription className="text-sm text-muted-foreground">
          本ソフトウェアをご利用いただく前に、以下の免責事項をお読みください。
          本ソフトウェアの利用規約およびプライバシーポリシーは、アプリ内の「アプリについて」からいつでも確認できます。
        </DialogDescription>
        <div className="min-h-0 flex-1 overflow-y-auto rounded-md border border-border p-4">
          <LegalSections sections={disclaimerSections} />
        </div>
        <Checkbox
          checked={agreed}
          onCheckedChange={setAgreed}
          label="上記の免責事項を確認し、利用規約およびプライバシーポリシーに同意します"
        />
        <Checkbox
          checked={consent}
          onCheckedChange={setConsent}
          label="OCR精度・利用状況データの送信に同意します（任意・アプリ設定から変更可能）"
        />
        <Button className="w-full" disabled={!agreed} onClick={() => onAccept(consent)}>
          同意する
        </Button>
      </DialogContent>
    </Dialog>
  );
}
