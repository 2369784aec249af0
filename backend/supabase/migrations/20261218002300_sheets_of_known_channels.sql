-- The management's pages of untransferred money (the dashboard, the
-- governorates, the branches) read every branch's pending sheets through
-- pending_days, and the program reads each row's channel and status: one
-- row of a channel or status it does not know loses the whole answer, so
-- a single device that stored such a sheet (an older or a forged client)
-- left the director with "تعذّر جلب المبالغ غير المرحّلة — تأكّد من
-- الإنترنت" on all three pages while pending_days itself answered 200.
--
-- A sheet now takes only the program's channels (23514, which the device
-- enters in its refused rows), and pending_days leaves out any sheet of
-- another channel stored before, or of a status the program does not know.

alter table public.sheets add constraint sheets_known_channel
  check (channel in ('cash', 'e_readers', 'e_payments', 'overruns', 'overrun_costs', 'e_overruns', 'e_overrun_costs'))
  not valid;

create or replace function public.pending_days() returns jsonb
language plpgsql stable security definer set search_path = '' as $$
begin
  perform private.require_role(array['admin', 'director', 'sysadmin', 'branch']);
  return (
    select coalesce(jsonb_agg(jsonb_build_object(
             'branch_id', p.branch_id, 'sheet_id', p.sheet_id, 'channel', p.channel, 'day', p.day,
             'status', p.status, 'amount', p.amount,
             'work_age', case when p.day ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' then private.work_age(p.day::date, b.governorate) end)
             order by p.day, p.branch_id, p.channel), '[]'::jsonb)
    from private.pending_sheets(private.visible_branches()) p
    join public.branches b on b.id = p.branch_id
    where p.amount > 0
      and p.channel in ('cash', 'e_readers', 'e_payments', 'overruns', 'overrun_costs', 'e_overruns', 'e_overrun_costs')
      and p.status in ('open', 'ready', 'transferred'));
end $$;
