// A file is dirty when its history has moved away from where the last load or save left it.
export function hasUnsavedChanges(mainFilePath: string | null, pastLength: number, savedPastLength: number): boolean {
  return mainFilePath !== null && pastLength !== savedPastLength;
}
