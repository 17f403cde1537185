// Shown while the main page's script loads (the same text is in the static document).
export function LoadingScreen() {
  return <div className="flex h-screen items-center justify-center text-sm text-muted-foreground">読み込み中...</div>;
}
