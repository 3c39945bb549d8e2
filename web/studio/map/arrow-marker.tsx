// The triangular arrowhead the map, the agent graph and the diagrams end their lines with.

/** A marker `size` units long pointing along the path, for `marker-end="url(#id)"`. */
export function ArrowMarker({ id, colour, size }: { id: string; colour: string; size: number }) {
  return (
    <marker
      id={id}
      viewBox="0 0 10 10"
      refX="9"
      refY="5"
      markerWidth={size}
      markerHeight={size}
      markerUnits="userSpaceOnUse"
      orient="auto"
    >
      <path d="M0 0 L10 5 L0 10 z" fill={colour} />
    </marker>
  );
}
