// Version, purpose, legal texts, licence lists and the maker's pages.
import {
  ArrowLeft,
  BookOpen,
  ExternalLink,
  FileText,
  Lock,
  MessageSquare,
  ScrollText,
  ShieldAlert,
} from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { disclaimerSections, privacySections, termsSections } from "../content/legalTexts";
import { appVersion } from "../lib/shell";
import { openSitePage, siteUrls } from "../lib/site";
import { LegalSections } from "./LegalSections";
import { LicenseCard, type LicenseRecord } from "./LicenseCard";
import { Button } from "./ui/Button";
import { Dialog, DialogContent, DialogTitle } from "./ui/Dialog";

type AboutView = "main" | "licenses" | "disclaimer" | "privacy" | "terms";

const TITLES: Record<AboutView, string> = {
  main: "Mervane Beta",
  licenses: "オープンソースライセンス詳細",
  disclaimer: "免責事項",
  privacy: "プライバシーポリシー",
  terms: "利用規約",
};

const LEGAL_UPDATED = "2026年3月21日";

interface AboutDialogProps {
  isOpen: boolean;
  onClose: () => void;
}

const openSite = (url: string) => openSitePage(url, "About");

// A build that names no web site offers none of its pages: their buttons would do nothing.
const sitePages = [
  { url: siteUrls.home, label: "公式サイト", icon: ExternalLink, primary: true },
  { url: siteUrls.manual, label: "使い方・マニュアル", icon: BookOpen, primary: false },
  { url: siteUrls.contact, label: "お問い合わせ", icon: MessageSquare, primary: false },
].filter((page) => page.url !== "");

export function AboutDialog({ isOpen, onClose }: AboutDialogProps) {
  const [view, setView] = useState<AboutView>("main");
  const [version, setVersion] = useState("0.1.0");
  const [frontendLicenses, setFrontendLicenses] = useState<LicenseRecord[]>([]);
  const [backendLicenses, setBackendLicenses] = useState<LicenseRecord[]>([]);

  // Opened again before the reset below was due: it still starts on the main view.
  const [wasOpen, setWasOpen] = useState(isOpen);
  if (isOpen !== wasOpen) {
    setWasOpen(isOpen);
    if (isOpen) setView("main");
  }

  useEffect(() => {
    if (!isOpen) {
      // The next opening starts on the main view, once the closing animation is over.
      const timer = setTimeout(() => setView("main"), 300);
      return () => clearTimeout(timer);
    }
    let open = true;
    const loadList = async (path: string, apply: (list: LicenseRecord[]) => void, failure: string) => {
      if (!open) return;
      try {
        const response = await fetch(path);
        if (!response.ok) return;
        const list = (await response.json()) as LicenseRecord[];
        if (open) apply(list);
      } catch (error) {
        console.error(failure, error);
      }
    };
    void (async () => {
      try {
        const answer = await appVersion();
        if (open) setVersion(answer);
      } catch {
        // The version text stays as it was.
      }
      await loadList("/licenses-frontend-with-text.json", setFrontendLicenses, "Failed to load frontend licenses");
      await loadList("/licenses-backend.json", setBackendLicenses, "Failed to load backend licenses");
    })();
    return () => {
      open = false;
    };
  }, [isOpen]);

  return (
    <Dialog open={isOpen} onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="max-h-[85vh] w-[90vw] max-w-[44rem]">
        <DialogTitle className="flex items-center gap-2 text-lg font-semibold">
          {view === "main" ? (
            <FileText className="size-5 text-primary" />
          ) : (
            <Button variant="ghost" size="sm" aria-label="戻る" onClick={() => setView("main")}>
              <ArrowLeft />
            </Button>
          )}
          {TITLES[view]}
        </DialogTitle>
        <div className="min-h-0 flex-1 overflow-y-auto pr-1">
          {view === "main" && <MainView version={version} onShow={setView} />}
          {view === "licenses" && <LicensesView frontend={frontendLicenses} backend={backendLicenses} />}
          {view === "disclaimer" && <LegalSections sections={disclaimerSections} />}
          {view === "privacy" && <LegalSections sections={privacySections} lastUpdated={LEGAL_UPDATED} />}
          {view === "terms" && <LegalSections sections={termsSections} lastUpdated={LEGAL_UPDATED} />}
        </div>
      </DialogContent>
    </Dialog>
  );
}

function MainView({ version, onShow }: { version: string; onShow: (view: AboutView) => void }) {
  return (
    <div className="space-y-5 text-sm">
      <p className="text-muted-foreground">
        バージョン: {version}-beta
        <br />
        PDF図面のOCR解析と自動並び替えツール
      </p>
      <section>
        <h3 className="mb-2 font-semibold">主要な技術スタック</h3>
        <div className="grid grid-cols-2 gap-4 text-xs text-muted-foreground">
          <div>
            <h4 className="mb-1 font-semibold text-foreground">Frontend</h4>
            <p>React 19 · TypeScript · Tailwind CSS</p>
            <p>lucide-react · Radix UI · pdf.js</p>
          </div>
          <div>
            <h4 className="mb-1 font-semibold text-foreground">Backend &amp; AI</h4>
            <p>C++23 · GTK 3 · WebKitGTK</p>
            <p>ONNX Runtime · PaddleOCR models</p>
          </div>
        </div>
      </section>
      <Separated>
        <h3 className="mb-2 text-xs font-semibold">法的情報</h3>
        <div className="grid grid-cols-3 gap-2">
          <Button variant="outline" size="sm" onClick={() => onShow("disclaimer")}>
            <ShieldAlert />
            免責事項
          </Button>
          <Button variant="outline" size="sm" onClick={() => onShow("privacy")}>
            <Lock />
            プライバシーポリシー
          </Button>
          <Button variant="outline" size="sm" onClick={() => onShow("terms")}>
            <ScrollText />
            利用規約
          </Button>
        </div>
      </Separated>
      <Separated>
        <p className="mb-2 text-xs text-muted-foreground">
          本ソフトウェアはオープンソースソフトウェアを使用しています。 各プロジェクトの貢献者に感謝いたします。
        </p>
        <Button variant="outline" className="mb-2 w-full" onClick={() => onShow("licenses")}>
          ライセンス全文を表示
        </Button>
        {sitePages.length > 0 && (
          <div className="grid grid-cols-3 gap-2">
            {sitePages.map(({ url, label, icon: Icon, primary }) => (
              <Button key={label} variant={primary ? "default" : "outline"} size="sm" onClick={() => openSite(url)}>
                <Icon />
                {label}
              </Button>
            ))}
          </div>
        )}
      </Separated>
    </div>
  );
}

function Separated({ children }: { children: ReactNode }) {
  return <section className="border-t border-border pt-4">{children}</section>;
}

function LicensesView({ frontend, backend }: { frontend: LicenseRecord[]; backend: LicenseRecord[] }) {
  return (
    <div className="space-y-4">
      <ListHeading title="Frontend Dependencies" count={`${frontend.length} packages`} />
      {frontend.length === 0 && (
        <p className="text-sm text-muted-foreground italic">読み込み中またはデータがありません。</p>
      )}
      <div data-testid="frontend-licenses" className="space-y-2">
        {frontend.map((record, i) => (
          <LicenseCard key={`${i}:${record.name}`} record={record} />
        ))}
      </div>
      <ListHeading title="Backend & AI Core" count={`${backend.length} items`} />
      <div data-testid="backend-licenses" className="space-y-2">
        {backend.map((record, i) => (
          <LicenseCard key={`${i}:${record.name}`} record={record} />
        ))}
      </div>
    </div>
  );
}

function ListHeading({ title, count }: { title: string; count: string }) {
  return (
    <div className="flex items-baseline justify-between border-b border-border pb-1">
      <h3 className="font-semibold">{title}</h3>
      <span className="text-xs text-muted-foreground">{count}</span>
    </div>
  );
}
