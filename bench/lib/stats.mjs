// Summaries that stay meaningful on a shared, noisy machine: medians, percentiles and ratios,
// never means.

function sorted(values) {
  if (values.length === 0) throw new Error('no samples');
  return [...values].sort((a, b) => a - b);
}

export function median(values) {
  const order = sorted(values);
  const middle = Math.floor(order.length / 2);
  return order.length % 2 ? order[middle] : (order[middle - 1] + order[middle]) / 2;
}

/** The nearest-rank percentile: the smallest sample that at least p % of the samples reach. */
export function percentile(values, p) {
  const order = sorted(values);
  const rank = Math.max(1, Math.ceil((p / 100) * order.length));
  return order[rank - 1];
}

/** value / reference, or null when the reference is zero and no ratio means anything. */
export function ratio(value, reference) {
  return reference > 0 ? value / reference : null;
}
