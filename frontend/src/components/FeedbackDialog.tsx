// Invitation to send feedback, shown after the first successful save; closing it in any way is final.
import { MessageSquareHeart } from "lucide-react";
import { dismissFeedback } from "../lib/feedback";
import { openSitePage, siteUrls } from "../lib/site";
import { Button } from "./ui/Button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "./ui/Dialog";

interface FeedbackDialogProps {
  open: boolean;
  onClose: () => void;
}

export function FeedbackDialog({ open, onClose }: FeedbackDialogProps) {
  const close = () => {
    dismissFeedback();
    onClose();
  };
  const sendFeedback = () => {
    openSitePage(siteUrls.feedback, "Feedback");
    close();
  };
  return (
    <Dialog open={open} onOpenChange={(isOpen) => !isOpen && close()}>
      <DialogContent className="w-[90vw] max-w-[28rem]">
        <DialogTitle className="flex items-center gap-2 text-lg font-semibold">
          <MessageSquareHeart className="size-5 text-primary" />
          ご意見をお聞かせください
        </DialogTitle>
        <DialogDescription className="text-sm text-muted-foreground">
          Mervane をお使いいただきありがとうございます。 使い心地や改善点など、ぜひフィードバックをお寄せください。
        </DialogDescription>
        <div className="rounded-md bg-primary/10 p-3 text-sm">
          <p className="font-semibold text-primary">製品版 50%OFF クーポン進呈</p>
          <p className="mt-1 text-muted-foreground">
            フィードバックをお送りいただいた方に、製品版の50%オフクーポンをお渡ししています。
          </p>
        </div>
        <div className="flex justify-end gap-2">
          <Button variant="ghost" onClick={close}>
            閉じる
          </Button>
          <Button onClick={sendFeedback}>フィードバックを送る</Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
