export function LoadingView() {
  return (
    <div className="flex h-full items-center justify-center bg-rack-950 text-sm text-rack-600">
      Loading…
    </div>
  );
}
