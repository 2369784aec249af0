-- The stamp trigger looks the caller up once per transaction, not per row.
--
-- EXPLAIN ANALYZE of a 500-row upsert by a branch device showed the row
-- trigger's lookup of the caller's account (auth.uid() parsing the claims,
-- then an index probe into public.accounts) as its largest part, repeated for
-- every row of a statement whose caller cannot change. The role and branch
-- now sit in a transaction-local setting tied to the transaction id and the
-- caller's claims as they stand, like the stamp itself: the first row of a
-- caller in a transaction reads them, the others reuse them. A savepoint
-- rolled back drops the setting with everything else, and the next row reads
-- it again.
-- What the trigger does is unchanged: branch-side callers write only their own
-- branch's rows, and stamps rise strictly per table in commit order.

create or replace function private.stamp_sync_row() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  tx text := pg_current_xact_id()::text;
  -- The caller as auth.uid() reads it, unparsed: the claims may change
  -- inside a transaction (the server's own tests switch callers in one).
  key text := tx || '|' || coalesce(current_setting('request.jwt.claim.sub', true), '') || '|'
              || coalesce(current_setting('request.jwt.claims', true), '') || '|';
  who text := current_setting('stamp.caller', true);
  kept text := current_setting('stamp.' || tg_table_name, true);
  caller_role text;
  caller_branch text;
  prev timestamptz;
begin
  if who is not null and left(who, length(key)) = key then
    who := substr(who, length(key) + 1);
    caller_role := split_part(who, '|', 1);
    caller_branch := substr(who, length(caller_role) + 2);
  else
    select a.role, a.branch_id into caller_role, caller_branch
    from public.accounts a where a.id = auth.uid() and not a.disabled;
    caller_role := coalesce(caller_role, '');
    perform set_config('stamp.caller', key || caller_role || '|' || coalesce(caller_branch, ''), true);
  end if;
  if caller_role in ('branch', 'reader', 'auditor', 'booker') then
    new.branch_id := caller_branch;
  end if;
  if new.deleted is null then new.deleted := false; end if;

  if kept is not null and split_part(kept, ' ', 1) = tx then
    prev := substr(kept, length(tx) + 2)::timestamptz;
  else
    update private.sync_clock c
       set last = c.last
     where c.table_name = tg_table_name
    returning c.last into prev;
    if not found then
      raise exception 'no clock for table %', tg_table_name;
    end if;
  end if;
  new.server_at := greatest(clock_timestamp(), prev + interval '1 microsecond');
  perform set_config('stamp.' || tg_table_name, tx || ' ' || new.server_at::text, true);
  return new;
end $$;
