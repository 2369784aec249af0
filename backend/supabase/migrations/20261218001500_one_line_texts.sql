-- One-line texts are stored clean, as the device's store keeps them.
--
-- Names, seals and account numbers came in as sent: a branch name with ESC
-- or BEL, a reader's name with backspaces, an override (U+202E) that turns
-- the text after it around on every screen that shows it. The device's
-- store cleans these columns on every write; the server now does the same,
-- by the same rule: a line break (CR LF as one), tab, vertical tab, form
-- feed, NEL or line/paragraph separator becomes a blank; any other control
-- character and the bidirectional embeddings, overrides and isolates
-- (U+202A-U+202E, U+2066-U+2069) go; blanks at either end go. Marks that
-- only steer the direction (U+200E, U+200F, U+061C) stay, as Arabic text
-- needs them. Notes keep their lines.
--
-- The trigger is named to run first (same-event triggers run in name
-- order), so the version rule and the steps compare the clean row.

create function private.one_line(t text) returns text
language sql immutable parallel safe set search_path = '' as $$
  select regexp_replace(
           regexp_replace(
             regexp_replace(replace(t, E'\r\n', E'\n'), '[\n\r\t\v\f\u0085\u2028\u2029]', ' ', 'g'),
             '[\u0001-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]', '', 'g'),
           '^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]+|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]+$', '', 'g')
$$;

-- Cleans the columns named as the trigger's arguments.
create function private.clean_lines() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  whole jsonb := to_jsonb(new);
  changes jsonb := '{}';
  col text;
  v text;
  c text;
begin
  foreach col in array tg_argv loop
    v := whole ->> col;
    if v is not null then
      c := private.one_line(v);
      if c <> v then
        changes := changes || jsonb_build_object(col, c);
      end if;
    end if;
  end loop;
  if changes <> '{}' then
    new := jsonb_populate_record(new, changes);
  end if;
  return new;
end $$;

revoke execute on function private.one_line(text) from public;
revoke execute on function private.clean_lines() from public;

create trigger clean before insert or update on public.readers
  for each row execute function private.clean_lines('name', 'seal_no');
create trigger clean before insert or update on public.reader_rows
  for each row execute function private.clean_lines('reader_name', 'seal_no');
create trigger clean before insert or update on public.payments
  for each row execute function private.clean_lines('owner_name', 'account_no', 'cashier_name');
create trigger clean before insert or update on public.costs
  for each row execute function private.clean_lines('account_no', 'name', 'meter_size');
create trigger clean before insert or update on public.bills
  for each row execute function private.clean_lines('account_no');
create trigger clean before insert or update on public.bill_edits
  for each row execute function private.clean_lines('edited_by_name');
create trigger clean before insert or update on public.reader_days
  for each row execute function private.clean_lines('audited_by_name');
create trigger clean before insert or update on public.reserved_accounts
  for each row execute function private.clean_lines('account_no', 'holder', 'holder_phone', 'parent');
create trigger clean before insert or update on public.branches
  for each row execute function private.clean_lines('name');
create trigger clean before insert or update on public.notices
  for each row execute function private.clean_lines('title');
