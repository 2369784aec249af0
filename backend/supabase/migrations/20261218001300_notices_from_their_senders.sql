-- Notices are written by the administrators only, of the five kinds, and of
-- the size the compose screen lets one type.
--
-- The director sees the notices page without compose or withdraw, yet the
-- policies let it send a warning and withdraw an administrator's notice over
-- HTTP; both are now the administrators' (and the program administrator's,
-- whose escalation and dashboard send through the same table) alone.
-- notices.kind took any text: it now takes the kinds the program knows,
-- and a stored row of another kind reads as "general", as the program
-- already shows it. A body was unbounded (a megabyte went in, and every
-- branch pulls the newest hundred at each synchronisation): title and body
-- are bounded at the compose screen's limits (200 and 8000 characters), the
-- check made only when they are written, so withdrawing an older notice
-- still works.

drop policy insert_notices on public.notices;
create policy insert_notices on public.notices for insert to authenticated with check (
  (select private.role_of_caller()) in ('admin', 'sysadmin')
  and (branch_id is null or private.manages_branch(branch_id))
);
drop policy update_notices on public.notices;
create policy update_notices on public.notices for update to authenticated
  using ((select private.role_of_caller()) = 'sysadmin' or ((select private.role_of_caller()) = 'admin' and governorate = (select private.gov_of_caller())))
  with check ((select private.role_of_caller()) = 'sysadmin' or ((select private.role_of_caller()) = 'admin' and governorate = (select private.gov_of_caller())));

update public.notices set kind = 'general'
 where kind is null or kind not in ('general', 'report', 'late', 'warning', 'summons');
alter table public.notices add constraint notices_kind
  check (kind in ('general', 'report', 'late', 'warning', 'summons'));

create function private.check_notice_size() returns trigger
language plpgsql set search_path = '' as $$
begin
  if char_length(new.title) > 200 then
    raise exception using errcode = '23514', message = 'عنوان التبليغ أطول من 200 حرف';
  end if;
  if char_length(new.body) > 8000 then
    raise exception using errcode = '23514', message = 'نص التبليغ أطول من 8000 حرف';
  end if;
  return new;
end $$;
revoke execute on function private.check_notice_size() from public;

create trigger sized before insert or update of title, body on public.notices
  for each row execute function private.check_notice_size();
