// Passwords of the opened PDF files, by path as opened: held in memory only, used to protect saved
// files again, forgotten when the PDF is closed.
const passwords = new Map<string, string>();

export const passwordStore = {
  setPassword(path: string, password: string) {
    passwords.set(path, password);
  },
  getPassword(path: string): string | undefined {
    return passwords.get(path);
  },
  clearAll() {
    passwords.clear();
  },
};
