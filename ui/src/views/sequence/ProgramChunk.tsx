import { memo } from 'react';
import type { ProgramEntry } from '../../store/records';
import { chunkHeightEstimate, sameRows, type RowView } from './programChunks';
import { ProgramRow, type RowHandlers } from './ProgramRow';

interface ProgramChunkProps {
  profileId: string;
  /** The chunk's programs and what each row shows, from the row at `start` on. */
  programs: readonly ProgramEntry[];
  views: readonly RowView[];
  start: number;
  /** How many programs the whole list holds. */
  count: number;
  handlers: RowHandlers;
}

function sameChunk(before: ProgramChunkProps, after: ProgramChunkProps): boolean {
  return (
    before.profileId === after.profileId &&
    before.start === after.start &&
    before.count === after.count &&
    before.handlers === after.handlers &&
    sameRows(before, after)
  );
}

/** Some consecutive rows of the sequence list; drawn again only when one of them changed. */
export const ProgramChunk = memo(function ProgramChunk({
  profileId,
  programs,
  views,
  start,
  count,
  handlers,
}: ProgramChunkProps) {
  return (
    <div
      role="none"
      className="program-chunk flex flex-col gap-2"
      style={{ containIntrinsicSize: `auto ${chunkHeightEstimate(programs)}px` }}
    >
      {programs.map((program, i) => {
        const view = views[i];
        if (!view) return null;
        return (
          <ProgramRow
            key={program.id}
            profileId={profileId}
            program={program}
            index={start + i}
            count={count}
            {...view}
            handlers={handlers}
          />
        );
      })}
    </div>
  );
}, sameChunk);
