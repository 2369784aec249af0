-- A correction is logged only where the bill's own change would land.
--
-- An auditor's device hours behind corrected a bill offline while another
-- device of the same auditor passed the day; on the first device's
-- synchronisation its bill write was refused (the day was no longer with
-- the auditor), but its bill_edits row was stored, so readers and the
-- management saw a correction that the bill does not carry. An edit that
-- changes something stored is now accepted
--
--   from an auditor: while the bill takes an auditor's correction (its day
--     is still sent and the bill new or ticked), or when the bill already
--     carries it (the bill's stored account or amount is the edit's new
--     value: the bill's write landed and the day moved on since);
--   from a meter reader: while the bill's day (if any) has not passed the
--     audit. A reader corrects its bills before sending them, and a device
--     sends the bills, then their edits, then the day, so the edits of a
--     day sent in the same run still land.
--
-- A write that changes nothing stored, a pass sent again, and a withdrawal
-- pass whoever sends them; the server's own procedures are not held to it.
-- Refusals are 42501 (403) with a fixed text.

create function private.check_edit_steps() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  caller text := private.role_for_rows();
  stored public.bill_edits;
  bill public.bills;
begin
  if caller not in ('branch', 'reader', 'auditor', 'booker') then
    return new;
  end if;
  if tg_op = 'UPDATE' then
    stored := old;
  else
    select * into stored from public.bill_edits e where e.id = new.id;
  end if;
  if stored.id is not null then
    if to_jsonb(new) - 'server_at' - 'base_at' - 'branch_id' = to_jsonb(stored) - 'server_at' - 'base_at' - 'branch_id' then
      return new; -- nothing changes
    end if;
    if new.deleted and not stored.deleted then
      return new;
    end if;
  end if;
  select * into bill from public.bills b where b.id = new.bill_id;
  if caller = 'auditor' and bill.id is not null then
    if bill.day_id is not null and bill.status in ('new', 'checked')
       and exists (select 1 from public.reader_days d
                   where d.id = bill.day_id and d.branch_id = bill.branch_id and d.status = 'sent' and not d.deleted) then
      return new;
    end if;
    if (new.field = 'account_no' and bill.account_no = new.new_value)
       or (new.field = 'amount' and bill.amount::text = new.new_value) then
      return new;
    end if;
  elsif caller = 'reader' and bill.id is not null then
    if not exists (select 1 from public.reader_days d
                   where d.id = bill.day_id and not d.deleted and d.status not in ('draft', 'sent')) then
      return new;
    end if;
  end if;
  raise exception using errcode = '42501', message = 'لا يُسجَّل تصحيح قائمة لم تعد تقبل التصحيح';
end $$;

revoke execute on function private.check_edit_steps() from public;

-- After keep_newer and stamp, as on bills and reader_days.
create trigger steps before insert or update on public.bill_edits
  for each row execute function private.check_edit_steps();
