-- Each role moves a day and its bills only through its own steps.
--
-- The update policies of bills and reader_days check only who the row
-- belongs to, so a meter reader could mark its own day audited, send it to
-- the cash box and tick its own bills, and the branch could move a day the
-- auditor had not passed on. A day goes
--
--   draft -> sent                 the meter reader
--   sent -> audited -> cashbox    an auditor of the branch
--   cashbox -> received           the branch
--
-- and is changed, status kept, only by the role whose step comes next (the
-- reader while a draft, the auditor while sent or audited, the branch once
-- received: a merge of two sheets points the day at the kept one). The
-- auditor may pass a day on to the cash box in one write, having audited it
-- offline. A bill is the reader's while unsent and new (corrections,
-- sending, withdrawal); once sent only an auditor ticks, unticks or corrects
-- it (account, amount, type), and only while its day is still sent. Nobody
-- writes "posted". A day enters as a draft or sent, a bill as new.
--
-- A write that changes nothing stored passes whoever sends it: it is a pass
-- sent again, or an edit that lost under the version rule (the keep_newer
-- trigger has put the stored row back). The server's own procedures, which
-- run without a device caller, are not held to the steps. Refusals are 42501
-- (403) with a fixed text: no request value goes into the message.
--
-- The trigger is named to run after keep_newer and stamp (same-event
-- triggers run in name order), so it judges the row that would be stored.

-- The caller's role as the stamp trigger kept it for this transaction and
-- these claims, else read from the accounts.
create function private.role_for_rows() returns text
language plpgsql stable security definer set search_path = '' as $$
declare
  key text := pg_current_xact_id()::text || '|' || coalesce(current_setting('request.jwt.claim.sub', true), '') || '|'
              || coalesce(current_setting('request.jwt.claims', true), '') || '|';
  who text := current_setting('stamp.caller', true);
begin
  if who is not null and left(who, length(key)) = key then
    return split_part(substr(who, length(key) + 1), '|', 1);
  end if;
  return coalesce((select a.role from public.accounts a where a.id = auth.uid() and not a.disabled), '');
end $$;

revoke execute on function private.role_for_rows() from public;

create function private.day_step_allowed(caller text, from_status text, to_status text) returns boolean
language sql immutable set search_path = '' as $$
  select (caller, from_status, to_status) in (
    ('reader', 'draft', 'draft'), ('reader', 'draft', 'sent'),
    ('auditor', 'sent', 'sent'), ('auditor', 'sent', 'audited'), ('auditor', 'sent', 'cashbox'),
    ('auditor', 'audited', 'audited'), ('auditor', 'audited', 'cashbox'),
    ('branch', 'cashbox', 'received'), ('branch', 'received', 'received'))
$$;

create function private.check_day_steps() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  caller text := private.role_for_rows();
begin
  if caller not in ('branch', 'reader', 'auditor', 'booker') then
    return new; -- the server's own writes
  end if;
  if tg_op = 'INSERT' then
    if caller = 'reader' and new.status in ('draft', 'sent') then
      return new;
    end if;
  elsif to_jsonb(new) - 'server_at' - 'base_at' = to_jsonb(old) - 'server_at' - 'base_at' then
    return new; -- nothing changes
  elsif private.day_step_allowed(caller, old.status, new.status) then
    return new;
  end if;
  raise exception using errcode = '42501', message = 'هذه الخطوة من خطوات الكشف ليست من عمل هذا الحساب';
end $$;

create function private.check_bill_steps() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  caller text := private.role_for_rows();
  -- What an auditor's correction may change; the rest of the bill stays.
  corrected constant text[] := array['account_no', 'amount', 'account_type', 'status', 'updated_at', 'server_at', 'base_at'];
begin
  if caller not in ('branch', 'reader', 'auditor', 'booker') then
    return new;
  end if;
  if tg_op = 'INSERT' then
    -- A status the table does not know is left to its check (23514).
    if caller = 'reader' and new.status not in ('checked', 'posted') then
      return new;
    end if;
  elsif to_jsonb(new) - 'server_at' - 'base_at' = to_jsonb(old) - 'server_at' - 'base_at' then
    return new;
  elsif caller = 'reader' then
    if old.day_id is null and old.status = 'new' and new.status = 'new' then
      return new;
    end if;
  elsif caller = 'auditor' then
    if old.day_id is not null and old.status in ('new', 'checked') and new.status in ('new', 'checked')
       and to_jsonb(new) - corrected = to_jsonb(old) - corrected
       and exists (select 1 from public.reader_days d
                   where d.id = old.day_id and d.branch_id = old.branch_id and d.status = 'sent' and not d.deleted) then
      return new;
    end if;
  end if;
  raise exception using errcode = '42501', message = 'تدقيق القائمة وتصحيحها بعد إرسالها من عمل مدقق الحاسبة وحده، قبل إتمام التدقيق';
end $$;

revoke execute on function private.day_step_allowed(text, text, text) from public;
revoke execute on function private.check_day_steps() from public;
revoke execute on function private.check_bill_steps() from public;

create trigger steps before insert or update on public.reader_days
  for each row execute function private.check_day_steps();
create trigger steps before insert or update on public.bills
  for each row execute function private.check_bill_steps();
