// Asks for the password of an encrypted PDF. A wrong password keeps the dialog open with an error
// line and the typed text; closing it by any of its own means cancels.
import { useRef, useState, type FormEvent } from "react";
import { Button } from "./ui/Button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "./ui/Dialog";

interface PasswordPromptDialogProps {
  open: boolean;
  fileName: string;
  error?: string;
  onSubmit: (password: string) => void;
  onCancel: () => void;
}

export function PasswordPromptDialog({ open, fileName, error, onSubmit, onCancel }: PasswordPromptDialogProps) {
  const [password, setPassword] = useState("");
  const field = useRef<HTMLInputElement>(null);

  // Every opening starts with an empty field.
  const [wasOpen, setWasOpen] = useState(open);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setPassword("");
  }

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (password !== "") onSubmit(password);
  };

  return (
    <Dialog open={open} onOpenChange={(isOpen) => !isOpen && onCancel()}>
      <DialogContent
        className="w-[90vw] max-w-[26rem]"
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          field.current?.focus();
        }}
      >
        <DialogTitle className="text-lg font-semibold">パスワード付きPDF</DialogTitle>
        <DialogDescription className="text-sm text-muted-foreground">
          「{fileName}」はパスワードで保護されています。パスワードを入力してください。
        </DialogDescription>
        <form className="flex flex-col gap-4" onSubmit={submit}>
          <div className="flex flex-col gap-1.5">
            <label htmlFor="pdf-password" className="text-sm font-medium">
              パスワード
            </label>
            <input
              id="pdf-password"
              ref={field}
              type="password"
              autoComplete="off"
              value={password}
              onChange={(event) => setPassword(event.target.value)}
              className="h-9 rounded-md border border-border bg-background px-3 text-sm outline-none focus-visible:ring-2 focus-visible:ring-primary/50"
            />
            {error && <p className="text-sm text-destructive">{error}</p>}
          </div>
          <div className="flex justify-end gap-2">
            <Button variant="outline" onClick={onCancel}>
              キャンセル
            </Button>
            <Button type="submit" disabled={password === ""}>
              開く
            </Button>
          </div>
        </form>
      </DialogContent>
    </Dialog>
  );
}
