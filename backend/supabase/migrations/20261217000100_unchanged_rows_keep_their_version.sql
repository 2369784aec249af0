-- A write that changes nothing stored keeps the row's version.
--
-- An edit that loses under the version rule leaves the stored values (the
-- keep_newer trigger puts the old row back), and so does a pass sent again
-- after a kill. The stamp trigger used to give such a row a new server_at all
-- the same. A device that had pulled the version before it then no longer
-- matched it with its base_at, fell back to comparing clocks and, with its
-- clock behind, lost its edit under a 2xx: Y's refused write between W's
-- edit and X's made X's edit vanish on every device.
--
-- Now an update whose row, once the triggers before this one are done, equals
-- the stored one in every column but server_at and base_at keeps server_at as
-- it was and takes no stamp (nor the counter row's lock). The upsert still
-- answers with the stored row, so the sender learns the version it lost to;
-- and no pull has anything new to fetch, since nothing changed.
--
-- Everything else is as before: branch-side callers write only their own
-- branch's rows, stamps rise strictly per table in commit order, and the
-- caller is read once per transaction.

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

  -- Nothing stored changes: the version stays the one devices hold.
  if tg_op = 'UPDATE'
     and to_jsonb(new) - 'server_at' - 'base_at' = to_jsonb(old) - 'server_at' - 'base_at' then
    new.server_at := old.server_at;
    return new;
  end if;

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
