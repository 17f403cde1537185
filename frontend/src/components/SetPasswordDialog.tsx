// Asks for the password of the file about to be saved. It cannot cancel the save: every way of
// closing it other than "暗号化して保存" saves without a password.
import { Eye, EyeOff, Lock } from "lucide-react";
import { useState, type FormEvent } from "react";
import { Button } from "./ui/Button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "./ui/Dialog";

interface SetPasswordDialogProps {
  open: boolean;
  onSubmit: (password: string) => void;
  onSkip: () => void;
}

const fieldClass =
  "h-9 w-full rounded-md border border-border bg-background px-3 text-sm outline-none focus:ring-2 focus:ring-primary/50";

export function SetPasswordDialog({ open, onSubmit, onSkip }: SetPasswordDialogProps) {
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [isShown, setIsShown] = useState(false);

  // Every opening starts with empty, hidden fields.
  const [wasOpen, setWasOpen] = useState(open);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) {
      setPassword("");
      setConfirmation("");
      setIsShown(false);
    }
  }

  // Exactly the same text in both fields; no trimming and no rule on length or characters.
  const canSubmit = password !== "" && password === confirmation;
  const mismatch = password !== "" && confirmation !== "" && password !== confirmation;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (canSubmit) onSubmit(password);
  };

  return (
    <Dialog open={open} onOpenChange={(isOpen) => !isOpen && onSkip()}>
      <DialogContent
        className="w-[90vw] max-w-[26rem]"
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          document.getElementById("set-password")?.focus();
        }}
      >
        <DialogTitle className="flex items-center gap-2 text-lg font-semibold">
          <Lock className="size-5" />
          パスワードの設定
        </DialogTitle>
        <DialogDescription className="text-sm text-muted-foreground">
          保存するPDFにパスワードを設定します。AES-256で暗号化されます。
        </DialogDescription>
        <form className="flex flex-col gap-3" onSubmit={submit}>
          <label className="flex flex-col gap-1 text-sm" htmlFor="set-password">
            パスワード
          </label>
          <div className="relative -mt-2">
            <input
              id="set-password"
              type={isShown ? "text" : "password"}
              autoComplete="new-password"
              value={password}
              onChange={(event) => setPassword(event.target.value)}
              className={`${fieldClass} pr-10`}
            />
            <button
              type="button"
              tabIndex={-1}
              aria-label={isShown ? "パスワードを隠す" : "パスワードを表示"}
              className="absolute top-1/2 right-2 -translate-y-1/2 text-muted-foreground hover:text-foreground"
              onClick={() => setIsShown(!isShown)}
            >
              {isShown ? <EyeOff className="size-4" /> : <Eye className="size-4" />}
            </button>
          </div>
          <label className="flex flex-col gap-1 text-sm" htmlFor="confirm-password">
            パスワード（確認）
          </label>
          <input
            id="confirm-password"
            type={isShown ? "text" : "password"}
            autoComplete="new-password"
            value={confirmation}
            onChange={(event) => setConfirmation(event.target.value)}
            className={`${fieldClass} -mt-2`}
          />
          {mismatch && <p className="text-sm text-destructive">パスワードが一致しません</p>}
          <p className="text-xs text-muted-foreground">
            この確認は設定画面でオフにできます。オフにすると暗号化なしで保存されます。
          </p>
          <div className="flex justify-end gap-2">
            <Button variant="outline" onClick={onSkip}>
              暗号化せずに保存
            </Button>
            <Button type="submit" disabled={!canSubmit}>
              <Lock />
              暗号化して保存
            </Button>
          </div>
        </form>
      </DialogContent>
    </Dialog>
  );
}
