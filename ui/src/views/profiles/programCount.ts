/** The count on a profile's detail line: "1 program", otherwise "{n} programs" (also for none). */
export function programCount(count: number): string {
  return count === 1 ? '1 program' : `${count} programs`;
}
